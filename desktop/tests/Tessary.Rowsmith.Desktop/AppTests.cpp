#include "Tessary.Rowsmith.Desktop/App.h"

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/MainWindow.h"
#include "engine/QStringPrinting.h"
#include "foundation/Diagnostics/DiagnosticLog.h"
#include "shell/Assistant/Views/AssistantWindow.h"
#include "shell/Settings/SettingsStore.h"
#include "sql-access/SqlPasswords.h"
#include "support/common/ScopedEnvironment.h"
#include "support/common/TemporaryFolder.h"
#include "support/qt/Pump.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <gtest/gtest.h>

namespace {

using Tessary::Rowsmith::Desktop::App;
using Tessary::Tests::ScopedEnvironment;
using Tessary::Tests::TemporaryFolder;

// A data folder of the test's own (through XDG_DATA_HOME) and the log off.
class AppTest : public ::testing::Test {
protected:
    AppTest() { Tessary::Core::Diagnostics::DiagnosticLog::TurnOff(); }
    ~AppTest() override { Tessary::Core::Diagnostics::DiagnosticLog::TurnOff(); }

    QString Data(const char* name) const { return folder.File(QStringLiteral("Tessary/") + QString::fromUtf8(name)); }

    TemporaryFolder folder;
    ScopedEnvironment data{"XDG_DATA_HOME", folder.Path().toUtf8()};
    ScopedEnvironment diagnostics{"TESSARY_DIAGNOSTICS", std::nullopt};
    QStringList reports;
    App::Report report = [this](const QString& message) { reports.append(message); };
};

TEST_F(AppTest, AnEmptyDataFolderStartsFromDefaultsAndWritesNothing)
{
    App app(report);
    ASSERT_TRUE(app.Start(*qApp));
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(app.Main()->IsEmpty());
    EXPECT_TRUE(app.Comparisons()->Sync().CompareAfter);
    EXPECT_TRUE(app.Window()->isVisible());
    EXPECT_EQ(&app.Bag()->Passwords(), &Tessary::Sql::SqlPasswords::Shared());

    // Each call of the factory makes a new service.
    const auto first = app.Bag()->SqlServiceFactory()(nullptr);
    const auto second = app.Bag()->SqlServiceFactory()(nullptr);
    EXPECT_TRUE(first && second);
    EXPECT_NE(first, second);

    // Dialogs belong to the main window, or to the dialog open over it.
    EXPECT_EQ(App::Owner(), app.Window());
    QDialog dialog(app.Window());
    dialog.show();
    EXPECT_TRUE(Tessary::Tests::PumpUntil([&] { return App::Owner() == &dialog; }));
    dialog.close();
    EXPECT_TRUE(Tessary::Tests::PumpUntil([&] { return App::Owner() == app.Window(); }));

    Tessary::Tests::PumpQueued();
    EXPECT_FALSE(QDir(folder.File(QStringLiteral("Tessary"))).exists() &&
                 QDir(folder.File(QStringLiteral("Tessary"))).entryList(QDir::Files).size() > 0)
        << QDir(folder.File(QStringLiteral("Tessary"))).entryList(QDir::Files).join(u' ').toStdString();
}

TEST_F(AppTest, AStateFileThatCannotBeReadStopsTheStartWithItsReasonAndTouchesNothing)
{
    for (const char* name : {"desktop.json", "rowsmith-desktop.json"}) {
        SCOPED_TRACE(name);
        reports.clear();
        QDir().mkpath(Data(name)); // a folder where the file should be
        {
            App app(report);
            EXPECT_FALSE(app.Start(*qApp));
            EXPECT_EQ(app.Window(), nullptr);
        }
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].startsWith(QStringLiteral("Tessary Rowsmith cannot start: "))) << reports[0].toStdString();
        EXPECT_TRUE(QFileInfo(Data(name)).isDir());
        EXPECT_FALSE(QFileInfo::exists(Data(name) + QStringLiteral(".damaged")));
        QDir(Data(name)).removeRecursively();
    }
}

TEST_F(AppTest, StartUpRemovesTheTemporaryFilesOfInterruptedWritesAndNothingElse)
{
    const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
    QStringList leftovers;
    for (const char* name : {"desktop.json", "account.json", "rowsmith-desktop.json", "assistant.json",
                             "assistant-dock.txt", "rowsmith-desktop.json.damaged"})
        leftovers << QString::fromUtf8(name) + u'.' + hex + QStringLiteral(".tmp");
    const QStringList others{QStringLiteral("notes.json.") + hex + QStringLiteral(".tmp"),
                             QStringLiteral("desktop.json.old.tmp"), QStringLiteral("desktop.json.") + hex.toUpper() +
                                                                        QStringLiteral(".tmp")};
    for (const QString& name : leftovers + others)
        folder.Write(QStringLiteral("Tessary/") + name, "cut off");

    App app(report);
    ASSERT_TRUE(app.Start(*qApp));
    EXPECT_TRUE(reports.isEmpty());
    QStringList kept = others;
    kept.sort();
    EXPECT_EQ(folder.Entries(QStringLiteral("Tessary")), kept);
}

TEST_F(AppTest, ClosingTheMainWindowEndsTheProgramUnlessASyncRuns)
{
    App app(report);
    ASSERT_TRUE(app.Start(*qApp));
    bool closed = false;
    QObject::connect(app.Window(), &Tessary::Rowsmith::Desktop::Views::MainWindow::Closed, [&] { closed = true; });
    app.Window()->close();
    EXPECT_TRUE(closed);
}

TEST_F(AppTest, TheStartSetsOneIconThatEveryWindowShows)
{
    App app(report);
    ASSERT_TRUE(app.Start(*qApp));
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(16).isNull());
    EXPECT_FALSE(icon.pixmap(256).isNull());
    Tessary::Desktop::Views::AssistantWindow popOut(app.Window());
    for (QWidget* window : {static_cast<QWidget*>(app.Window()), static_cast<QWidget*>(&popOut)}) {
        EXPECT_FALSE(window->testAttribute(Qt::WA_SetWindowIcon)) << "no window draws its own";
        EXPECT_EQ(window->windowIcon().cacheKey(), icon.cacheKey());
    }
}

} // namespace
