// The assistant as start-up wires it: its service in the bag and the conversation, and the main
// window's toggle, menu item and dock showing and hiding it together.
#include "Tessary.Rowsmith.Desktop/App.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/MainWindow.h"
#include "assistant/AssistantService.h"
#include "foundation/Diagnostics/DiagnosticLog.h"
#include "shell/Assistant/ViewModels/AssistantViewModel.h"
#include "shell/Assistant/Views/AssistantDock.h"
#include "shell/Assistant/Views/AssistantWindow.h"
#include "support/common/ScopedEnvironment.h"
#include "support/common/TemporaryFolder.h"
#include "support/qt/Pump.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using Tessary::Rowsmith::Desktop::App;

class AppAssistantTest : public ::testing::Test {
protected:
    AppAssistantTest() { Tessary::Core::Diagnostics::DiagnosticLog::TurnOff(); }
    ~AppAssistantTest() override { Tessary::Core::Diagnostics::DiagnosticLog::TurnOff(); }

    Tessary::Tests::TemporaryFolder folder;
    Tessary::Tests::ScopedEnvironment data{"XDG_DATA_HOME", folder.Path().toUtf8()};
    Tessary::Tests::ScopedEnvironment diagnostics{"TESSARY_DIAGNOSTICS", std::nullopt};
    QStringList reports;
    App app{[this](const QString& message) { reports.append(message); }};
};

TEST_F(AppAssistantTest, StartUpGivesTheBagAndTheConversationOneServiceOverAssistantJson)
{
    ASSERT_TRUE(app.Start(*qApp));
    Tessary::Assistant::AssistantService* service = app.Bag()->Assistant();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->Settings().Path(), folder.File(QStringLiteral("Tessary/assistant.json")));
    EXPECT_EQ(app.Main()->Assistant()->Service(), service);
    Tessary::Tests::PumpQueued();
    EXPECT_FALSE(QFile::exists(service->Settings().Path())) << "nothing is written until the user saves";

    // The panel in the dock can open the settings, now that start-up gave it the window.
    auto* settings = app.Window()->findChild<QPushButton*>(QStringLiteral("Settings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isEnabled());
}

TEST_F(AppAssistantTest, AnAssistantJsonThatCannotBeReadStartsTheProgramWithTheAssistantNotSetUp)
{
    const QString path = folder.File(QStringLiteral("Tessary/assistant.json"));
    folder.Write(QStringLiteral("Tessary/assistant.json/inside.txt"), "a folder where the file should be");
    ASSERT_TRUE(app.Start(*qApp));
    Tessary::Tests::PumpQueued();
    EXPECT_TRUE(reports.isEmpty());
    Tessary::Desktop::ViewModels::AssistantViewModel* assistant = app.Main()->Assistant();
    EXPECT_FALSE(assistant->IsSetUp());
    EXPECT_TRUE(assistant->Using().isEmpty());
    ASSERT_TRUE(assistant->Error().has_value());
    EXPECT_TRUE(assistant->Error()->contains(path)) << assistant->Error()->toStdString();
    EXPECT_EQ(folder.Entries(QStringLiteral("Tessary/assistant.json")), QStringList{QStringLiteral("inside.txt")});
    EXPECT_EQ(folder.Read(QStringLiteral("Tessary/assistant.json/inside.txt")), "a folder where the file should be");
}

TEST_F(AppAssistantTest, TheToggleTheMenuItemAndTheDockFollowOneAnother)
{
    ASSERT_TRUE(app.Start(*qApp));
    auto* window = app.Window();
    auto* toggle = window->findChild<QToolButton*>(QStringLiteral("AssistantToggle"));
    auto* item = window->findChild<QAction*>(QStringLiteral("ToggleAssistantCommand"));
    auto* dock = window->findChild<Tessary::Desktop::Views::AssistantDock*>(QStringLiteral("AssistantDock"));
    ASSERT_TRUE(toggle && item && dock);
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    EXPECT_EQ(dock->Assistant(), app.Main()->Assistant());
    EXPECT_FALSE(dock->isVisible());

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(app.Main()->ShowAssistant());
    EXPECT_TRUE(dock->isVisible());

    item->trigger();
    EXPECT_FALSE(app.Main()->ShowAssistant());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(dock->isVisible());

    item->trigger();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(dock->isVisible());
}

} // namespace
