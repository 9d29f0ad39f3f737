#pragma once

#include "shell/Settings/ThemeChoice.h"

#include <functional>
#include <optional>

class QApplication;

namespace Tessary::Desktop::Settings {
class SettingsStore;
}

namespace Tessary::Desktop::Themes {

// The requested variant: Default follows the desktop's light or dark setting.
enum class ThemeVariant { Default, Light, Dark };

// Makes the application's look follow the Theme setting: the Fusion style, a light or dark
// palette and the shared style sheet built from that variant's brushes. Default reads the
// desktop's colour scheme (the XDG desktop portal over D-Bus, followed while it changes);
// where that cannot be read, the palette the application started with is used.
class ThemeSwitcher {
public:
    // Applies the current setting now and after every save of the settings.
    static void Follow(QApplication* application, Settings::SettingsStore& store);
    static ThemeVariant ToVariant(Settings::ThemeChoice theme);
    static void Apply(QApplication* application, ThemeVariant variant);

    static ThemeVariant Requested();
    // Whether the dark palette is in force now.
    static bool IsDark();

    // The desktop's scheme: true dark, false light, none unknown. The default reads the portal;
    // tests give their own (and an empty function restores the default).
    static void UseSystemScheme(std::function<std::optional<bool>()> scheme);
    static std::optional<bool> ReadPortalScheme();
};

} // namespace Tessary::Desktop::Themes
