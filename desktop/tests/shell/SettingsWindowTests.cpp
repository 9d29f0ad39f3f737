#include "shell/Views/SettingsWindow.h"

#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/SettingsViewModel.h"
#include "support/common/TemporaryFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tessary;
using namespace Tessary::Desktop;
using ViewModels::SettingsViewModel;

namespace {

struct Fixture {
    Tests::TemporaryFolder folder;
    Settings::SettingsStore store{folder.File("desktop.json")};
};

} // namespace

TEST(SettingsViewModel, FillsFromTheStoreAndAnUnknownThemeSelectsNothing)
{
    Fixture f;
    f.store.Save({QStringLiteral("t1"), std::nullopt, true, static_cast<Settings::ThemeChoice>(7), true});
    SettingsViewModel model(f.store);
    EXPECT_EQ(model.TenantId(), "t1");
    EXPECT_EQ(model.RulesFile(), "");
    EXPECT_TRUE(model.UseAzureCli());
    EXPECT_EQ(model.ThemeIndex(), -1);
    EXPECT_EQ(SettingsViewModel::ThemeNames(), (QStringList{"Light", "Dark", "System"}));
    model.Save();
    EXPECT_EQ(f.store.Current().Theme, Settings::ThemeChoice::System) << "no theme chosen saves System";
    f.store.Save({std::nullopt, std::nullopt, false, Settings::ThemeChoice::System, false});
    EXPECT_EQ(SettingsViewModel(f.store).ThemeIndex(), 2);
}

TEST(SettingsViewModel, SaveRules)
{
    Fixture f;
    const QString rules = f.folder.Write("tessary.json", "{}");
    SettingsViewModel model(f.store);
    QSignalSpy saved(&model, &SettingsViewModel::Saved);

    model.SetRulesFile("  " + f.folder.File("missing.json") + " ");
    model.Save();
    EXPECT_EQ(model.Error(), "Rules file not found: " + f.folder.File("missing.json"));
    EXPECT_EQ(saved.count(), 0);

    model.SetRulesFile(" " + rules + "  ");
    model.SetTenantId("   ");
    model.SetThemeIndex(1);
    model.Save();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(f.store.Current().RulesFile, rules) << "saved trimmed";
    EXPECT_EQ(f.store.Current().TenantId, std::nullopt) << "blank tenant is none";
    EXPECT_EQ(f.store.Current().Theme, Settings::ThemeChoice::Dark);
    EXPECT_TRUE(model.Error().has_value()) << "a success does not clear the old message; the window closes";
}

TEST(SettingsViewModel, AFailedWriteShowsItsMessageAndKeepsTheSettingsInForce)
{
    Tests::TemporaryFolder folder;
    const QString blocked = folder.File("desktop.json");
    Settings::SettingsStore store(blocked);
    QDir().mkpath(blocked); // a folder where the file must go
    SettingsViewModel model(store);
    model.SetThemeIndex(1);
    model.Save();
    ASSERT_TRUE(model.Error().has_value());
    EXPECT_TRUE(model.Error()->startsWith("Could not save the settings: ")) << model.Error()->toStdString();
    EXPECT_EQ(store.Current(), Settings::DesktopSettings());
}

TEST(SettingsWindow, EnterInATextBoxSavesAndEscapeCancels)
{
    Fixture f;
    {
        SettingsViewModel model(f.store);
        Views::SettingsWindow window(&model);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.windowTitle(), "Settings");
        EXPECT_EQ(window.width(), 560);
        auto* tenant = window.findChild<QLineEdit*>("TenantBox");
        tenant->setFocus();
        QTest::keyClicks(tenant, " contoso ");
        window.findChild<QComboBox*>("ThemeBox")->setCurrentIndex(1);
        QTest::mouseClick(window.findChild<QCheckBox*>("DiagnosticsBox"), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(tenant, Qt::Key_Return);
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(f.store.Current().TenantId, "contoso");
        EXPECT_EQ(f.store.Current().Theme, Settings::ThemeChoice::Dark);
        EXPECT_TRUE(f.store.Current().Diagnostics);
    }
    SettingsViewModel model(f.store);
    Views::SettingsWindow window(&model);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* error = window.findChild<QLabel*>("ErrorText");
    EXPECT_FALSE(error->isVisible());
    window.findChild<QLineEdit*>("RulesFileBox")->setText("<b>nowhere</b>");
    QTest::mouseClick(window.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_EQ(error->text(), "Rules file not found: <b>nowhere</b>");
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(f.store.Current().RulesFile, std::nullopt);
}
