#include "shell/Diagnostics/DiagnosticsSwitch.h"

#include "ShellFixture.h"
#include "shell/Settings/SettingsStore.h"

using namespace Tessary;
using Core::Diagnostics::DiagnosticLog;
using Desktop::Diagnostics::DiagnosticsSwitch;

class DiagnosticsSwitchTest : public Tests::ShellFixture {};

TEST_F(DiagnosticsSwitchTest, FollowsTheSettingAndTheLastLineSaysItWasTurnedOff)
{
    Desktop::Settings::SettingsStore store(m_folder.File("desktop.json"));
    DiagnosticsSwitch::Follow(store, LogsFolder());
    EXPECT_FALSE(DiagnosticLog::IsOn());
    Desktop::Settings::DesktopSettings on;
    on.Diagnostics = true;
    store.Save(on);
    ASSERT_TRUE(DiagnosticLog::IsOn());
    const QString file = *DiagnosticLog::TurnOn();
    store.Save({});
    EXPECT_FALSE(DiagnosticLog::IsOn());
    EXPECT_TRUE(ReadText(file).trimmed().endsWith("[Log] Diagnostics turned off."));
}

TEST_F(DiagnosticsSwitchTest, TheEnvironmentVariableKeepsTheLogOn)
{
    Tests::ScopedEnvironment asked("TESSARY_DIAGNOSTICS", QByteArray(" Yes "));
    DiagnosticsSwitch::Apply(true, LogsFolder());
    DiagnosticsSwitch::Apply(false, LogsFolder());
    EXPECT_TRUE(DiagnosticLog::IsOn());
}
