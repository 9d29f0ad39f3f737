#pragma once

#include "shell/Settings/DesktopSettings.h"

#include <QByteArray>
#include <optional>

namespace Tessary::Desktop::Settings {

// The exact form of "desktop.json".
class DesktopJsonContext {
public:
    // All five members in order, null included; two-space indent, CR LF, no final line break,
    // the writer's default escaping; a theme outside the names as its number.
    static QByteArray Serialize(const DesktopSettings& settings);

    // Member names exactly as written (others ignored), missing members at their defaults, the
    // theme by name in any case or as an integer; no comments or trailing commas. The literal
    // null gives none. Anything else that is not valid settings throws JsonException.
    static std::optional<DesktopSettings> Deserialize(const QByteArray& utf8);
};

} // namespace Tessary::Desktop::Settings
