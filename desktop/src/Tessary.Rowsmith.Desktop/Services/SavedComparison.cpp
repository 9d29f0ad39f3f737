#include "Tessary.Rowsmith.Desktop/Services/SavedComparison.h"

#include "engine/RowsmithProject.h"

namespace Tessary::Rowsmith::Desktop::Services {

QString SavedComparison::Name() const
{
    return Source.Database + QStringLiteral(" to ") + Target.Database;
}

Rowsmith::MatchOptions SavedComparison::MatchOptions() const
{
    return Rowsmith::MatchOptions{Keys, Include, Exclude};
}

SavedComparison SavedComparison::FromProject(const RowsmithProject& project)
{
    SavedComparison saved{project.Source, project.Target, project.Include, project.Exclude};
    // Entry by entry, so the order stays the project's and the maps compare names exactly.
    for (const auto& [table, columns] : project.Keys)
        saved.Keys.Set(table, columns);
    for (const auto& [table, filter] : project.Where)
        saved.Where.Set(table, filter);
    return saved;
}

} // namespace Tessary::Rowsmith::Desktop::Services
