#include "shell/Themes/ThemeSwitcher.h"

#include "platform/ui/PathGeometry.h"
#include "platform/ui/StyleClass.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/Styles/TessaryStyles.h"
#include "shell/Themes/ThemePalettes.h"
#include "support/common/TemporaryFolder.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <gtest/gtest.h>

using namespace Tessary;
using namespace Tessary::Desktop;
using Themes::ThemeSwitcher;
using Themes::ThemeVariant;

namespace {

QColor ColourOf(QWidget* w, QPalette::ColorRole role)
{
    w->ensurePolished();
    return w->palette().color(role);
}

} // namespace

TEST(ThemeSwitcher, ToVariantMapsEveryChoiceAndUnknownNumbersFollowTheSystem)
{
    EXPECT_EQ(ThemeSwitcher::ToVariant(Settings::ThemeChoice::Light), ThemeVariant::Light);
    EXPECT_EQ(ThemeSwitcher::ToVariant(Settings::ThemeChoice::Dark), ThemeVariant::Dark);
    EXPECT_EQ(ThemeSwitcher::ToVariant(Settings::ThemeChoice::System), ThemeVariant::Default);
    EXPECT_EQ(ThemeSwitcher::ToVariant(static_cast<Settings::ThemeChoice>(7)), ThemeVariant::Default);
}

TEST(ThemeSwitcher, FollowsSavedSettingsAndTheFakedSystemScheme)
{
    std::optional<bool> systemDark = true;
    ThemeSwitcher::UseSystemScheme([&] { return systemDark; });
    Tests::TemporaryFolder folder;
    Settings::SettingsStore store(folder.File("desktop.json"));
    auto* app = qApp;
    ThemeSwitcher::Follow(app, store);
    EXPECT_TRUE(ThemeSwitcher::IsDark()) << "System with a dark desktop";

    Settings::DesktopSettings light;
    light.Theme = Settings::ThemeChoice::Light;
    store.Save(light);
    EXPECT_FALSE(ThemeSwitcher::IsDark());
    EXPECT_EQ(app->palette().color(QPalette::Window), Themes::ThemePalettes::Light().color(QPalette::Window));

    QFrame header;
    Platform::Ui::StyleClass::Add(&header, "header");
    auto* muted = new QLabel("m", &header);
    Platform::Ui::StyleClass::Add(muted, "muted");
    auto* tag = new QFrame(&header);
    Platform::Ui::StyleClass::SetAll(tag, {"tag", "target", "failed"});
    auto* tagText = new QLabel("t", tag);
    new QHBoxLayout(tag);
    tag->layout()->addWidget(tagText);
    const QColor lightMuted = ColourOf(muted, QPalette::WindowText);
    const QColor lightHeader = ColourOf(&header, QPalette::Window);

    Settings::DesktopSettings dark;
    dark.Theme = Settings::ThemeChoice::Dark;
    store.Save(dark);
    EXPECT_TRUE(ThemeSwitcher::IsDark());
    EXPECT_EQ(app->palette().color(QPalette::Window), Themes::ThemePalettes::Dark().color(QPalette::Window));
    EXPECT_NE(ColourOf(muted, QPalette::WindowText), lightMuted) << "muted text follows the variant";
    EXPECT_NE(ColourOf(&header, QPalette::Window), lightHeader) << "the header follows the variant";
    EXPECT_EQ(ColourOf(tagText, QPalette::WindowText), QColor(Qt::white)) << "target and failed: white on red";

    systemDark = std::nullopt;
    store.Save({});
    EXPECT_EQ(ThemeSwitcher::Requested(), ThemeVariant::Default);
    systemDark = false;
    ThemeSwitcher::Apply(app, ThemeVariant::Default);
    EXPECT_FALSE(ThemeSwitcher::IsDark()) << "System with a light desktop";
    ThemeSwitcher::UseSystemScheme({});
}

TEST(TessaryStyles, SheetHoldsTheClassesAndTheTagColoursStayAcrossVariants)
{
    const QString light = Styles::TessaryStyles::Sheet(Styles::ThemeBrushes::Light());
    const QString dark = Styles::TessaryStyles::Sheet(Styles::ThemeBrushes::Dark());
    for (const char* cls : {"header", "statusbar", "account", "heading", "muted", "error", "card", "column", "row",
                            "tag", "warn", "differs", "source", "target", "failed", "value", "icon", "small"})
        EXPECT_TRUE(light.contains(QStringLiteral("[styleClass~=\"%1\"]").arg(cls))) << cls;
    EXPECT_NE(light, dark);
    for (const QString& fixed : {QStringLiteral("rgba(217, 163, 0, 255)"), QStringLiteral("rgba(46, 158, 79, 255)"),
                                 QStringLiteral("rgba(214, 69, 69, 255)")}) {
        EXPECT_TRUE(light.contains(fixed)) << fixed.toStdString();
        EXPECT_TRUE(dark.contains(fixed)) << fixed.toStdString();
    }
    EXPECT_TRUE(light.contains("background: rgba(255, 255, 255, 0)")) << "rows are hit over their whole area";
}

TEST(TessaryStyles, SixIconsParseIntoTheirPictures)
{
    for (const char* key : {"IconAssistant", "IconCopy", "IconClear", "IconSettings", "IconPopOut", "IconDock"}) {
        const QPainterPath path = Platform::Ui::PathGeometry::Parse(Styles::TessaryStyles::IconData(QString::fromLatin1(key)));
        EXPECT_FALSE(path.isEmpty()) << key;
        EXPECT_TRUE(QRectF(0, 0, 24, 24).contains(path.boundingRect())) << key;
    }
    EXPECT_TRUE(Styles::TessaryStyles::IconData(u"IconNothing").isEmpty());
}
