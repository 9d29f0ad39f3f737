#include "shell/Themes/ThemeSwitcher.h"

#include "shell/Settings/SettingsStore.h"
#include "shell/Styles/TessaryStyles.h"
#include "shell/Themes/ContrastStyle.h"
#include "shell/Themes/ThemePalettes.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPointer>

namespace Tessary::Desktop::Themes {
namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString Appearance = QStringLiteral("org.freedesktop.appearance");
const QString ColorScheme = QStringLiteral("color-scheme");

// 1 prefers dark, 2 prefers light, anything else says nothing.
std::optional<bool> SchemeOf(const QVariant& value)
{
    QVariant v = value;
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok || (scheme != 1 && scheme != 2))
        return std::nullopt;
    return scheme == 1;
}

// Re-applies the Default variant when the desktop's scheme changes.
class PortalWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QPointer<QApplication> application;

public slots:
    void OnSettingChanged(const QString& group, const QString& key, const QDBusVariant&)
    {
        if (group == Appearance && key == ColorScheme && application &&
            ThemeSwitcher::Requested() == ThemeVariant::Default)
            ThemeSwitcher::Apply(application, ThemeVariant::Default);
    }
};

struct State {
    bool started = false;
    QPalette startPalette;
    ThemeVariant requested = ThemeVariant::Default;
    bool dark = false;
    std::function<std::optional<bool>()> scheme;
    PortalWatcher* watcher = nullptr;
};

State& Shared()
{
    static State state;
    return state;
}

void Start(QApplication* application)
{
    State& state = Shared();
    if (state.started)
        return;
    state.started = true;
    state.startPalette = application->palette();
    application->setStyle(new ContrastStyle);
    state.watcher = new PortalWatcher(application);
    state.watcher->application = application;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.connect(PortalService, PortalPath, PortalSettings, QStringLiteral("SettingChanged"), state.watcher,
                    SLOT(OnSettingChanged(QString, QString, QDBusVariant)));
}

} // namespace

void ThemeSwitcher::Follow(QApplication* application, Settings::SettingsStore& store)
{
    Apply(application, ToVariant(store.Current().Theme));
    QPointer<QApplication> app(application);
    QObject::connect(&store, &Settings::SettingsStore::Changed, application, [app, &store] {
        if (app)
            Apply(app, ToVariant(store.Current().Theme));
    });
}

ThemeVariant ThemeSwitcher::ToVariant(Settings::ThemeChoice theme)
{
    switch (theme) {
    case Settings::ThemeChoice::Light:
        return ThemeVariant::Light;
    case Settings::ThemeChoice::Dark:
        return ThemeVariant::Dark;
    default:
        return ThemeVariant::Default;
    }
}

void ThemeSwitcher::Apply(QApplication* application, ThemeVariant variant)
{
    Start(application);
    State& state = Shared();
    state.requested = variant;
    QPalette palette;
    if (variant == ThemeVariant::Light) {
        palette = ThemePalettes::Light();
    } else if (variant == ThemeVariant::Dark) {
        palette = ThemePalettes::Dark();
    } else {
        const std::optional<bool> dark = state.scheme ? state.scheme() : ReadPortalScheme();
        palette = !dark ? state.startPalette : *dark ? ThemePalettes::Dark() : ThemePalettes::Light();
    }
    state.dark = ThemePalettes::IsDark(palette);
    application->setPalette(palette);
    application->setStyleSheet(
        Styles::TessaryStyles::Sheet(state.dark ? Styles::ThemeBrushes::Dark() : Styles::ThemeBrushes::Light()));
}

ThemeVariant ThemeSwitcher::Requested()
{
    return Shared().requested;
}

bool ThemeSwitcher::IsDark()
{
    return Shared().dark;
}

void ThemeSwitcher::UseSystemScheme(std::function<std::optional<bool>()> scheme)
{
    Shared().scheme = std::move(scheme);
}

std::optional<bool> ThemeSwitcher::ReadPortalScheme()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    // A missing portal answers at once; a hung one must not hold up the start for long.
    constexpr int timeoutMs = 500;
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, PortalSettings, QStringLiteral("ReadOne"));
    call << Appearance << ColorScheme;
    QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        QDBusMessage old = QDBusMessage::createMethodCall(PortalService, PortalPath, PortalSettings, QStringLiteral("Read"));
        old << Appearance << ColorScheme;
        reply = bus.call(old, QDBus::Block, timeoutMs);
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return SchemeOf(reply.arguments().constFirst());
}

} // namespace Tessary::Desktop::Themes

#include "ThemeSwitcher.moc"
