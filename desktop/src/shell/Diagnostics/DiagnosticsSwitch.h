#pragma once

#include <QString>
#include <optional>

namespace Tessary::Desktop::Settings {
class SettingsStore;
}

namespace Tessary::Desktop::Diagnostics {

// The diagnostics log follows the Diagnostics setting; TESSARY_DIAGNOSTICS keeps it on.
class DiagnosticsSwitch {
public:
    // Applies the current setting, then again after every save of the settings.
    static void Follow(Settings::SettingsStore& store, const std::optional<QString>& folder);
    static void Apply(bool on, const std::optional<QString>& folder);
};

} // namespace Tessary::Desktop::Diagnostics
