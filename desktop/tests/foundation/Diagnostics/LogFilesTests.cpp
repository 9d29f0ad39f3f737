#include "foundation/Diagnostics/DiagnosticLog.h"
#include "foundation/Diagnostics/LogFiles.h"
#include "foundation/Diagnostics/TessaryPaths.h"
#include "platform/core/Exceptions.h"

#include "support/common/ScopedEnvironment.h"
#include "support/common/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

using namespace Qt::StringLiterals;
using namespace Tessary::Core;
using namespace Tessary::Core::Diagnostics;
using Tessary::Tests::ScopedEnvironment;
using Tessary::Tests::TemporaryFolder;

namespace {

void SetWriteTime(const QString& path, time_t seconds)
{
    const struct utimbuf times{seconds, seconds};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

TEST(LogFiles, TimeTextsAreInvariant)
{
    const struct { int offset; const char* text; } offsets[] = {
        {0, "+00:00"}, {3600, "+01:00"}, {19800, "+05:30"}, {-12600, "-03:30"}, {-36000, "-10:00"}, {50400, "+14:00"},
    };
    for (const auto& o : offsets)
        EXPECT_EQ(LogFiles::OffsetText(o.offset), QString::fromLatin1(o.text)) << o.offset;

    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt)); // other digits must not leak in
    const QDateTime local(QDate(2026, 1, 1), QTime(0, 30, 5, 7), Qt::OffsetFromUTC, -5 * 3600);
    EXPECT_EQ(LogFiles::FileStamp(local), u"20260101-003005-007"_s);
    EXPECT_EQ(LogFiles::LocalWithOffset(local), u"2026-01-01 00:30:05 -05:00"_s);
    EXPECT_EQ(LogFiles::UtcStamp(local), u"2026-01-01 05:30:05.007"_s);
    QLocale::setDefault(QLocale::c());
}

TEST(LogFiles, PruneKeepsTheNewestAndBreaksTiesByNameDescending)
{
    TemporaryFolder folder;
    // Seven files of the family: two pairs share a time; plus files that must never be touched.
    const struct { const char* name; time_t time; } files[] = {
        {"app-a.log", 1000}, {"app-b.log", 5000}, {"app-c.log", 5000}, {"app-d.log", 3000},
        {"app-e.log", 2000}, {"app-f.log", 2000}, {"app-g.log", 4000},
    };
    for (const auto& f : files)
        SetWriteTime(folder.Write(QString::fromLatin1(f.name), "x"), f.time);
    for (const char* other : {"crash-app-1.log", "app-h.txt", "other-app.log", "App-upper.log"})
        SetWriteTime(folder.Write(QString::fromLatin1(other), "x"), 1);
    QDir(folder.Path()).mkdir(u"app-folder.log"_s);

    // Newest first: c, b (5000, c sorts higher), g, d, f, e (2000, f higher), a.
    LogFiles::Prune(folder.Path(), u"app-"_s, 4);
    EXPECT_EQ(folder.Entries(), (QStringList{u"App-upper.log"_s, u"app-b.log"_s, u"app-c.log"_s, u"app-d.log"_s,
                                             u"app-folder.log"_s, u"app-g.log"_s, u"app-h.txt"_s,
                                             u"crash-app-1.log"_s, u"other-app.log"_s}));
    LogFiles::Prune(folder.Path(), u"app-"_s, -3);
    EXPECT_FALSE(folder.Entries().contains(u"app-c.log"_s));
    EXPECT_TRUE(folder.Entries().contains(u"app-folder.log"_s));
    EXPECT_TRUE(folder.Entries().contains(u"App-upper.log"_s)) << "names match with case on Linux";

    EXPECT_THROW(LogFiles::Prune(folder.File(u"missing"_s), u"app-"_s, 1), Tessary::Platform::Core::IOException);
}

TEST(TessaryPaths, FollowsXdgDataHome)
{
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", QByteArray("/data/home"));
        EXPECT_EQ(TessaryPaths::AppDataFolder(), u"/data/home/Tessary"_s);
    }
    const QString fallback = QDir::homePath() + u"/.local/share/Tessary"_s;
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", QByteArray("relative/dir"));
        EXPECT_EQ(TessaryPaths::AppDataFolder(), fallback);
    }
    ScopedEnvironment xdg("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(TessaryPaths::AppDataFolder(), fallback);
    EXPECT_EQ(DiagnosticLog::DefaultFolder(), fallback + u"/logs"_s);
}

TEST(DiagnosticLogNames, AskedForAndAppName)
{
    const struct { std::optional<QString> value; bool asked; } values[] = {
        {u" yes "_s, true}, {u"YeS"_s, true}, {u"ON"_s, true}, {u"1"_s, true}, {u"\ttrue\n"_s, true},
        {u"2"_s, false}, {u""_s, false}, {std::nullopt, false}, {u"no"_s, false}, {u"y es"_s, false},
    };
    for (const auto& v : values)
        EXPECT_EQ(DiagnosticLog::IsAskedFor(v.value), v.asked) << v.value.value_or(u"<none>"_s).toStdString();

    const struct { std::optional<QString> entry; const char16_t* name; } names[] = {
        {u"TessaryRowsmith"_s, u"TessaryRowsmith"}, {u"Tessary Rowsmith"_s, u"Tessary_Rowsmith"},
        {u"Tessary.Rowsmith.Desktop"_s, u"Tessary.Rowsmith.Desktop"}, {u"a-b+c/d"_s, u"a_b_c_d"},
        {u"Ωmega2ǅ"_s, u"Ωmega2ǅ"}, {u""_s, u"tessary"}, {std::nullopt, u"tessary"},
    };
    for (const auto& n : names)
        EXPECT_EQ(DiagnosticLog::AppNameFrom(n.entry), QString::fromUtf16(n.name));

    // What /proc/self/exe points at, also once a package update has replaced the running file.
    const struct { const char16_t* target; std::optional<QString> name; } targets[] = {
        {u"/opt/tessary/TessaryRowsmith", u"TessaryRowsmith"_s},
        {u"/opt/tessary/TessaryRowsmith (deleted)", u"TessaryRowsmith"_s},
        {u"/opt/my (deleted) apps/Tessary Rowsmith (deleted)", u"Tessary Rowsmith"_s},
        {u"", std::nullopt},
    };
    for (const auto& t : targets) {
        const QString target = QString::fromUtf16(t.target);
        EXPECT_EQ(LogFiles::ExecutableName(target), t.name) << target.toStdString();
    }
    EXPECT_EQ(DiagnosticLog::AppName(), u"tessary_foundation_tests"_s);
}
