#include "shell/Diagnostics/CrashHandler.h"

#include "ShellFixture.h"
#include "platform/core/Exceptions.h"
#include "platform/mvvm/UnhandledFailure.h"
#include "platform/ui/WindowList.h"
#include "shell/Diagnostics/CrashReport.h"
#include "shell/Views/CrashWindow.h"
#include "support/common/FakeClock.h"
#include "support/qt/Pump.h"
#include "support/qt/WarningCapture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSysInfo>

using namespace Tessary;
using Desktop::Diagnostics::CrashHandler;
using Desktop::Diagnostics::CrashReport;

namespace {

QList<Desktop::Views::CrashWindow*> OpenCrashWindows()
{
    QList<Desktop::Views::CrashWindow*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* crash = qobject_cast<Desktop::Views::CrashWindow*>(w); crash && crash->isVisible())
            open << crash;
    return open;
}

class CrashTest : public Tests::ShellFixture {
protected:
    CrashTest() : clock(QDate(2025, 3, 14), QTime(9, 15, 2), 3600)
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
        CrashHandler::UseClock(&clock);
        CrashHandler::UseEnder([this] { ++ended; });
    }
    ~CrashTest() override
    {
        for (auto* w : OpenCrashWindows())
            w->close();
        Tests::PumpQueued();
        CrashHandler::UseClock(nullptr);
        CrashHandler::UseEnder({});
        Platform::Mvvm::UnhandledFailure::SetHandler({});
        QCoreApplication::setApplicationVersion(QString());
    }
    QStringList CrashFiles() const
    {
        return QDir(LogsFolder()).entryList({QStringLiteral("crash-*.log")}, QDir::Files);
    }

    Tests::FakeClock clock;
    int ended = 0;
};

} // namespace

TEST_F(CrashTest, ReportHasItsExactLinesAndIsScrubbedAsAWhole)
{
    const auto failure = std::make_exception_ptr(
        Platform::Core::InvalidOperationException(QStringLiteral("Login failed: Password=hunter2;")));
    const QString report = CrashReport::Build("Tessary Rowsmith", failure, clock.Now(), true);
    const QStringList lines = report.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], "Tessary Rowsmith 1.2.3");
    EXPECT_EQ(lines[1], "When: 2025-03-14 09:15:02 +01:00");
    EXPECT_EQ(lines[2], "System: " + QSysInfo::prettyProductName() + " (" + QSysInfo::currentCpuArchitecture() +
                            "), Qt " + QT_VERSION_STR);
    EXPECT_EQ(lines[3], "Where: the screen's thread; the app kept going");
    EXPECT_EQ(lines[4], "Diagnostics log: off");
    EXPECT_EQ(lines[5], "Support: support@tessary.com");
    EXPECT_EQ(lines[6], "");
    EXPECT_TRUE(lines[7].contains("InvalidOperationException")) << lines[7].toStdString();
    EXPECT_TRUE(report.endsWith("\r\n"));
    EXPECT_FALSE(report.contains("hunter2"));

    QCoreApplication::setApplicationVersion(QString());
    const auto log = Core::Diagnostics::DiagnosticLog::TurnOn(LogsFolder());
    const QStringList later = CrashReport::Build("T", failure, clock.Now(), false).split("\r\n");
    EXPECT_EQ(later[0], "T unknown");
    EXPECT_EQ(later[3], "Where: a background thread; the app had to close");
    EXPECT_EQ(later[4], "Diagnostics log: " + *log);
}

TEST_F(CrashTest, TheMarkerLivesFromAnEndingFailureUntilTheNextStartReadsIt)
{
    const auto failure = std::make_exception_ptr(std::runtime_error("boom"));
    const QString shown = CrashHandler::Save("T", failure, true);
    EXPECT_FALSE(QFile::exists(CrashHandler::LastCrashFile())) << "a shown report leaves no marker";
    const QString report = CrashHandler::Save("T", failure, false);
    EXPECT_EQ(CrashHandler::LastCrashFile(), QDir(LogsFolder()).filePath("last-crash-" +
                                                 Core::Diagnostics::DiagnosticLog::AppName() + ".txt"));
    const QString crashFile = ReadText(CrashHandler::LastCrashFile());
    EXPECT_TRUE(QFile::exists(crashFile));
    EXPECT_EQ(ReadText(crashFile), report);
    EXPECT_EQ(CrashHandler::TakeLastCrash(), report);
    EXPECT_FALSE(QFile::exists(CrashHandler::LastCrashFile()));
    EXPECT_EQ(CrashHandler::TakeLastCrash(), std::nullopt);

    CrashHandler::Save("T", failure, false);
    QFile::remove(ReadText(CrashHandler::LastCrashFile()));
    EXPECT_EQ(CrashHandler::TakeLastCrash(), std::nullopt);
    EXPECT_FALSE(QFile::exists(CrashHandler::LastCrashFile())) << "a marker whose file is gone is removed";
}

TEST_F(CrashTest, AScreenFailureWithAWindowIsShownOnceAndASecondIsOnlySaved)
{
    CrashHandler::Attach("Tessary Rowsmith");
    QWidget main;
    main.show();
    Platform::Mvvm::UnhandledFailure::Report(std::make_exception_ptr(std::runtime_error("first")));
    ASSERT_TRUE(Tests::PumpUntil([] { return OpenCrashWindows().size() == 1; }));
    Platform::Mvvm::UnhandledFailure::Report(std::make_exception_ptr(std::runtime_error("second")));
    Tests::PumpQueued();
    EXPECT_EQ(OpenCrashWindows().size(), 1);
    EXPECT_EQ(CrashFiles().size(), 2);
    EXPECT_EQ(ended, 0);
    auto* window = OpenCrashWindows().first();
    EXPECT_EQ(window->parentWidget(), &main);
    EXPECT_TRUE(window->findChild<QLabel*>("HeadingText")->text().endsWith("hit a problem it did not expect"));
    window->close();
    EXPECT_TRUE(Tests::PumpUntil([] { return !CrashHandler::IsShowing(); }));
}

TEST_F(CrashTest, AScreenFailureWithNoWindowEndsWithAMarkerThatTheNextStartShows)
{
    CrashHandler::Attach("Tessary Rowsmith");
    Tests::PumpQueued();
    CrashHandler::OnScreenError(std::make_exception_ptr(std::runtime_error("early")));
    EXPECT_EQ(ended, 1);
    const QString marked = ReadText(ReadText(CrashHandler::LastCrashFile()));
    EXPECT_TRUE(marked.contains("Where: a background thread; the app had to close"));

    // The next start: the main window is made, then shown.
    QWidget main;
    Platform::Ui::WindowList::Instance().SetMainWindow(&main);
    CrashHandler::ShowLastCrashWhenOpen();
    Tests::PumpQueued();
    EXPECT_TRUE(OpenCrashWindows().isEmpty()) << "nothing before the main window opens";
    main.show();
    ASSERT_TRUE(Tests::PumpUntil([] { return OpenCrashWindows().size() == 1; }));
    auto* window = OpenCrashWindows().first();
    EXPECT_TRUE(window->findChild<QLabel*>("HeadingText")->text().endsWith("closed unexpectedly last time"));
    EXPECT_FALSE(QFile::exists(CrashHandler::LastCrashFile()));
    Platform::Ui::WindowList::Instance().SetMainWindow(nullptr);
}

TEST_F(CrashTest, TheLastResortWarningIsScrubbed)
{
    Tests::WarningCapture warnings;
    CrashHandler::Attach("Tessary Rowsmith");
    // The crash path itself failing leaves only standard error.
    Platform::Mvvm::UnhandledFailure::SetHandler([](std::exception_ptr) {
        throw std::runtime_error("could not save with pwd={p4ss;w0rd}");
    });
    Platform::Mvvm::UnhandledFailure::Report(std::make_exception_ptr(std::runtime_error("Password=hunter2 horse")));
    Platform::Mvvm::UnhandledFailure::SetMessageFilter({});
    const QStringList lines = warnings.Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("Password=***")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("could not save with pwd=***")) << lines[1].toStdString();
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains("hunter2") || line.contains("horse") || line.contains("p4ss") || line.contains("w0rd"))
            << line.toStdString();
    }
}
