#include "foundation/Diagnostics/DiagnosticLog.h"
#include "platform/core/Exceptions.h"

#include "support/common/FakeClock.h"
#include "support/common/ScopedEnvironment.h"
#include "support/common/TemporaryFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

using namespace Qt::StringLiterals;
using namespace Tessary::Core::Diagnostics;
using Tessary::Tests::FakeClock;
using Tessary::Tests::ScopedEnvironment;
using Tessary::Tests::TemporaryFolder;
namespace Core = Tessary::Platform::Core;

namespace {

QString Pid()
{
    return QString::number(QCoreApplication::applicationPid());
}

QStringList LinesOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.endsWith(u"\r\n"_s));
    QStringList lines = text.split(u"\r\n"_s);
    lines.removeLast();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(u'\n')) << "every line ends with CR LF";
    return lines;
}

unsigned ModeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 0777;
}

// The log is process-wide: every test starts and ends with it off, its default folder in a
// temporary place and its clock fixed.
class DiagnosticLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DiagnosticLog::TurnOff();
        DiagnosticLog::UseClock(&clock);
    }
    void TearDown() override
    {
        DiagnosticLog::TurnOff();
        DiagnosticLog::UseClock(nullptr);
    }

    TemporaryFolder home;
    ScopedEnvironment xdg{"XDG_DATA_HOME", home.Path().toUtf8()};
    FakeClock clock{QDate(2026, 3, 4), QTime(5, 6, 7, 89), 3600};
    QString app = DiagnosticLog::AppName();
};

} // namespace

TEST_F(DiagnosticLogTest, HeaderAndLinesInFixedFormats)
{
    const struct { const char* name; QDate date; QTime time; int offset; const char* stamp; const char* started;
                   const char* utc; } cases[] = {
        {"ahead of UTC", QDate(2026, 3, 4), QTime(5, 6, 7, 89), 3600, "20260304-050607-089",
         "2026-03-04 05:06:07 +01:00", "2026-03-04 04:06:07.089"},
        {"UTC itself", QDate(2026, 12, 31), QTime(23, 59, 59, 999), 0, "20261231-235959-999",
         "2026-12-31 23:59:59 +00:00", "2026-12-31 23:59:59.999"},
        {"behind UTC, next day there", QDate(2026, 1, 1), QTime(21, 0, 0, 5), -9000, "20260101-210000-005",
         "2026-01-01 21:00:00 -02:30", "2026-01-01 23:30:00.005"},
    };
    for (const auto& c : cases) {
        clock.Set(c.date, c.time, c.offset);
        const std::optional<QString> path = DiagnosticLog::TurnOn();
        ASSERT_TRUE(path) << c.name;
        EXPECT_EQ(*path, home.Path() + u"/Tessary/logs/"_s + app + u'-' + QLatin1String(c.stamp) + u'-' + Pid() +
                             u".log"_s)
            << c.name;
        EXPECT_TRUE(DiagnosticLog::IsOn());
        DiagnosticLog::Write(u"Sql"_s, u"Login with Authorization: Bearer abc.def failed"_s);
        DiagnosticLog::Write(u"Odd Area!"_s, std::nullopt);
        DiagnosticLog::TurnOff();
        EXPECT_FALSE(DiagnosticLog::IsOn());
        DiagnosticLog::Write(u"Sql"_s, u"after the end"_s);

        const QStringList lines = LinesOf(*path);
        ASSERT_EQ(lines.size(), 7) << c.name;
        EXPECT_TRUE(lines[0].startsWith(u"Tessary diagnostics log for tessary_foundation_tests "_s)) << c.name;
        EXPECT_TRUE(lines[0].endsWith(u" unknown"_s)) << "no version was given";
        EXPECT_EQ(lines[1], u"Started "_s + QLatin1String(c.started) + u", process "_s + Pid()) << c.name;
        EXPECT_TRUE(QRegularExpression(u"^System: .+ \\(.+\\), Qt 6\\.\\d+\\.\\d+$"_s).match(lines[2]).hasMatch())
            << lines[2].toStdString();
        EXPECT_EQ(lines[3], u"Passwords, connection strings, tokens and row values are never written here. "
                            u"Times are UTC."_s);
        const QString utc = QLatin1String(c.utc);
        EXPECT_EQ(lines[4], utc + u"Z [Sql] Login with Authorization: *** failed"_s) << c.name;
        EXPECT_EQ(lines[5], utc + u"Z [Odd Area!] "_s) << c.name;
        EXPECT_EQ(lines[6], utc + u"Z [Log] Diagnostics turned off."_s) << c.name;
    }
    EXPECT_EQ(ModeOf(home.File(u"Tessary/logs"_s)), 0700u);
    EXPECT_EQ(ModeOf(home.File(u"Tessary"_s)), 0700u);
    for (const QString& name : home.Entries(u"Tessary/logs"_s))
        EXPECT_EQ(ModeOf(home.File(u"Tessary/logs/"_s + name)), 0600u);
}

TEST_F(DiagnosticLogTest, TurnOnWhileOnKeepsTheOpenFile)
{
    TemporaryFolder other;
    const std::optional<QString> first = DiagnosticLog::TurnOn(home.Path());
    ASSERT_TRUE(first);
    EXPECT_EQ(DiagnosticLog::TurnOn(other.Path()), first);
    EXPECT_TRUE(other.Entries().isEmpty());
    EXPECT_EQ(home.Entries().filter(u".log"_s).size(), 1);
}

TEST_F(DiagnosticLogTest, TurningOnAgainInTheSameMillisecondMakesANewFile)
{
    const std::optional<QString> first = DiagnosticLog::TurnOn(home.Path());
    DiagnosticLog::TurnOff();
    const std::optional<QString> second = DiagnosticLog::TurnOn(home.Path());
    DiagnosticLog::Write(u"Task"_s, u"second file only"_s);
    DiagnosticLog::TurnOff();
    const std::optional<QString> third = DiagnosticLog::TurnOn(home.Path());
    ASSERT_TRUE(first && second && third);
    EXPECT_NE(*first, *second);
    EXPECT_NE(*second, *third);
    EXPECT_TRUE(second->endsWith(u'-' + Pid() + u"-2.log"_s)) << second->toStdString();
    EXPECT_EQ(LinesOf(*first).size(), 5) << "the earlier file was not reopened";
    EXPECT_EQ(LinesOf(*second).size(), 6);
}

TEST_F(DiagnosticLogTest, TurnOnPrunesToNineOlderFiles)
{
    for (int i = 0; i < 12; ++i) {
        const QString path = home.Write(app + u"-old-"_s + QString::number(i).rightJustified(2, u'0') + u".log"_s, "x");
        const struct utimbuf times{1000 + i, 1000 + i};
        ::utime(QFile::encodeName(path).constData(), &times);
    }
    home.Write(u"crash-"_s + app + u"-x-1.log"_s, "a crash file is not a log");
    ASSERT_TRUE(DiagnosticLog::TurnOn(home.Path()));
    const QStringList logs = home.Entries().filter(QRegularExpression(u"^"_s + app + u"-.*\\.log$"_s));
    EXPECT_EQ(logs.size(), 10);
    for (const char* gone : {"00", "01", "02"})
        EXPECT_FALSE(logs.contains(app + u"-old-"_s + QLatin1String(gone) + u".log"_s)) << gone;
    EXPECT_TRUE(home.Entries().contains(u"crash-"_s + app + u"-x-1.log"_s));
}

TEST_F(DiagnosticLogTest, FolderThatCannotBeMadeLeavesTheLogOffAndNoCrashFile)
{
    home.Write(u"blocker"_s, "a file where a folder must be");
    EXPECT_EQ(DiagnosticLog::TurnOn(home.File(u"blocker/logs"_s)), std::nullopt);
    EXPECT_FALSE(DiagnosticLog::IsOn());
    EXPECT_EQ(DiagnosticLog::SaveCrash(u"text"_s, home.File(u"blocker/logs"_s)), std::nullopt);
    // The default folder under a file fails the same way.
    ScopedEnvironment blocked("XDG_DATA_HOME", home.File(u"blocker"_s).toUtf8());
    EXPECT_EQ(DiagnosticLog::TurnOn(), std::nullopt);
}

TEST_F(DiagnosticLogTest, CrashFilesAreNumberedScrubbedAndLogged)
{
    const std::optional<QString> log = DiagnosticLog::TurnOn(home.Path());
    const QString crashes = home.File(u"crashes"_s);
    const std::optional<QString> first = DiagnosticLog::SaveCrash(u"Boom with Password=hunter2."_s, crashes);
    ASSERT_TRUE(first);
    const QRegularExpression name(u"/crash-"_s + app + u"-20260304-050607-089-"_s + Pid() + u"-(\\d+)\\.log$"_s);
    const auto numberOf = [&](const QString& path) {
        const auto match = name.match(path);
        EXPECT_TRUE(match.hasMatch()) << path.toStdString();
        return match.captured(1).toInt();
    };
    const int n = numberOf(*first);
    EXPECT_GE(n, 1);
    EXPECT_EQ(numberOf(*DiagnosticLog::SaveCrash(u"two"_s, crashes)), n + 1);
    EXPECT_EQ(numberOf(*DiagnosticLog::SaveCrash(u"three"_s, crashes)), n + 2);

    QFile file(*first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "Boom with Password=***");
    EXPECT_EQ(ModeOf(*first), 0600u);
    EXPECT_EQ(ModeOf(crashes), 0700u);
    const QStringList lines = LinesOf(*log);
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[4], u"2026-03-04 04:06:07.089Z [Crash] Boom with Password=***"_s);

    // Two threads at once never share a number.
    std::set<int> numbers;
    std::mutex lock;
    auto save = [&] {
        for (int i = 0; i < 20; ++i) {
            const int number = numberOf(*DiagnosticLog::SaveCrash(u"x"_s, crashes));
            std::lock_guard guard(lock);
            numbers.insert(number);
        }
    };
    std::thread a(save), b(save);
    a.join();
    b.join();
    EXPECT_EQ(numbers.size(), 40u);
    EXPECT_EQ(home.Entries(u"crashes"_s).size(), 10) << "pruned to nine before each new one";
}

TEST_F(DiagnosticLogTest, LinesFromManyThreadsStayWhole)
{
    const std::optional<QString> log = DiagnosticLog::TurnOn(home.Path());
    ASSERT_TRUE(log);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                DiagnosticLog::Write(u"Task"_s, u"thread %1 line %2 token=abc"_s.arg(t).arg(i));
        });
    for (auto& thread : threads)
        thread.join();
    const QStringList lines = LinesOf(*log);
    ASSERT_EQ(lines.size(), 4 + 800);
    const QRegularExpression shape(u"^2026-03-04 04:06:07\\.089Z \\[Task\\] thread \\d line \\d+ token=\\*\\*\\*$"_s);
    for (qsizetype i = 4; i < lines.size(); ++i)
        ASSERT_TRUE(shape.match(lines[i]).hasMatch()) << lines[i].toStdString();
}

TEST_F(DiagnosticLogTest, DescribeAndErrorFollowTheInnerChain)
{
    const Core::InvalidOperationException failure(
        u"Outer with pwd=secret1."_s,
        std::make_exception_ptr(Core::IOException(
            u"Middle."_s, std::make_exception_ptr(std::runtime_error("Innermost Authorization: Basic eA==")))));
    const QString chain = u"Tessary.Platform.Core.InvalidOperationException: Outer with pwd=***\r\n"
                          u"  Inner: Tessary.Platform.Core.IOException: Middle.\r\n"
                          u"  Inner: std::runtime_error: Innermost Authorization: ***"_s;
    const QString described = DiagnosticLog::Describe(failure);
    ASSERT_TRUE(described.startsWith(chain + u"\r\n"_s)) << described.toStdString();
    // The trace comes trimmed: its first line loses the indent the others keep.
    const QStringList trace = described.mid(chain.size() + 2).split(u"\r\n"_s);
    ASSERT_GE(trace.size(), 2);
    EXPECT_TRUE(trace[0].startsWith(u"at "_s)) << trace[0].toStdString();
    for (qsizetype i = 1; i < trace.size(); ++i)
        EXPECT_TRUE(trace[i].startsWith(u"   at "_s)) << trace[i].toStdString();
    EXPECT_EQ(DiagnosticLog::Describe(std::make_exception_ptr(failure)), described);
    EXPECT_EQ(DiagnosticLog::Describe(std::exception_ptr()), QString());

    // A failure without a stack trace ends with its last inner line.
    const std::runtime_error foreign("Foreign token=abc.");
    EXPECT_EQ(DiagnosticLog::Describe(foreign), u"std::runtime_error: Foreign token=***"_s);

    const std::optional<QString> log = DiagnosticLog::TurnOn(home.Path());
    DiagnosticLog::Error(u"Sql"_s, u"Reading the schema"_s, failure);
    const QStringList lines = LinesOf(*log);
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[4], u"2026-03-04 04:06:07.089Z [Sql] Reading the schema failed: "
                        u"Tessary.Platform.Core.InvalidOperationException: Outer with pwd=***"_s);
    EXPECT_EQ(lines[6], u"  Inner: std::runtime_error: Innermost Authorization: ***"_s);
}

// Runs this test binary again with the switch in its environment: the log must be on at first use.
TEST(DiagnosticLogStartup, EnvironmentSwitchTurnsTheLogOnAtFirstUse)
{
    if (qEnvironmentVariableIsSet("TESSARY_LOG_CHILD")) {
        EXPECT_TRUE(DiagnosticLog::IsOn());
        return;
    }
    TemporaryFolder home;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TESSARY_LOG_CHILD"_s, u"1"_s);
    env.insert(u"TESSARY_DIAGNOSTICS"_s, u" Yes "_s);
    env.insert(u"XDG_DATA_HOME"_s, home.Path());
    child.setProcessEnvironment(env);
    child.start(QFileInfo(u"/proc/self/exe"_s).symLinkTarget(),
                {u"--gtest_filter=DiagnosticLogStartup.EnvironmentSwitchTurnsTheLogOnAtFirstUse"_s});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    const QStringList logs = home.Entries(u"Tessary/logs"_s);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].startsWith(DiagnosticLog::AppName() + u'-')) << logs[0].toStdString();
}
