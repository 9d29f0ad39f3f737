#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace Tessary::Desktop::Settings {

// The theme the user chose. Any number read from the settings file is kept as it is; one outside
// the three names follows the system.
enum class ThemeChoice : std::int32_t {
    System = 0,
    Light = 1,
    Dark = 2,
};

// "System", "Light", "Dark", or none for another number.
std::optional<QString> NameOf(ThemeChoice theme);
// The choice named in any letter case, or none.
std::optional<ThemeChoice> ThemeNamed(const QString& name);

} // namespace Tessary::Desktop::Settings
