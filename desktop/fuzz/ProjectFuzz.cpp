// Feeds arbitrary text to the project-file reader. A RowsmithProjectException is its documented
// failure; anything else (a crash, a hang, a sanitizer report, another exception) is a finding. A
// project it accepts must write and read back as the same project, as saving checks (the writer
// sorts the keys and filters by table, so their order may change).
#include "engine/RowsmithProject.h"
#include "engine/RowsmithProjectException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

using namespace Tessary::Rowsmith;

namespace {

template <class Map>
auto Sorted(const Map& entries)
{
    std::map<QString, typename Map::Entry::second_type> sorted;
    for (const auto& [name, value] : entries)
        sorted.emplace(name, value);
    return sorted;
}

bool SameProject(const RowsmithProject& a, const RowsmithProject& b)
{
    return a.Path == b.Path && a.Source == b.Source && a.Target == b.Target && a.Include == b.Include &&
           a.Exclude == b.Exclude && Sorted(a.Keys) == Sorted(b.Keys) && Sorted(a.Where) == Sorted(b.Where);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = QStringLiteral("/fuzz/p.rowsmith.json");
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    RowsmithProject project;
    try {
        project = RowsmithProject::Parse(text, path);
    } catch (const RowsmithProjectException&) {
        return 0;
    }
    const QString written = RowsmithProject::ToJson(project.Source, project.Target, project.MatchOptions(), project.Filters());
    if (!SameProject(RowsmithProject::Parse(written, path), project))
        std::abort();
    return 0;
}
