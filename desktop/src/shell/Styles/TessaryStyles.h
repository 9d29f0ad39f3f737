#pragma once

#include "shell/Styles/ThemeBrushes.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace Tessary::Desktop::Styles {

// The style sheet every window shares, and its six icons (path data on a 24 × 24 grid; draw
// them with Platform::Ui::PathIcon). Views set style classes with Platform::Ui::StyleClass:
// "header", "statusbar", "account", "accent", "heading", "muted", "error", "card", "column",
// "row", "tag" with "warn", "differs", "source", "target" or "failed", "value", "icon", "small",
// "link".
class TessaryStyles {
public:
    static constexpr QStringView IconAssistant =
        u"M12,2 L14,9 L21,11 L14,13 L12,20 L10,13 L3,11 L10,9 Z M19,14 L20,17 L23,18 L20,19 L19,22 L18,19 L15,18 "
        u"L18,17 Z";
    static constexpr QStringView IconCopy =
        u"M9,3 H19 A2,2 0 0 1 21,5 V15 H19 V5 H9 Z M3,7 H15 A2,2 0 0 1 17,9 V21 H3 Z M5,9 V19 H15 V9 Z";
    static constexpr QStringView IconClear =
        u"M9,3 H15 L16,5 H20 V7 H4 V5 H8 Z M5,8 H19 L18,21 H6 Z M8,10 V19 H10 V10 Z M14,10 V19 H16 V10 Z";
    static constexpr QStringView IconSettings =
        u"F1 M3,6 H21 V8 H3 Z M3,11 H21 V13 H3 Z M3,16 H21 V18 H3 Z M8,4.5 A2.5,2.5 0 1 1 8,9.5 A2.5,2.5 0 1 1 "
        u"8,4.5 Z M15,9.5 A2.5,2.5 0 1 1 15,14.5 A2.5,2.5 0 1 1 15,9.5 Z M10,14.5 A2.5,2.5 0 1 1 10,19.5 A2.5,2.5 "
        u"0 1 1 10,14.5 Z";
    static constexpr QStringView IconPopOut =
        u"M4,6 A2,2 0 0 1 6,4 H10 V6 H6 V18 H18 V14 H20 V18 A2,2 0 0 1 18,20 H6 A2,2 0 0 1 4,18 Z M13,4 H20 V11 "
        u"H18 V7.4 L11.4,14 L10,12.6 L16.6,6 H13 Z";
    static constexpr QStringView IconDock = u"M3,5 H21 V19 H3 Z M5,7 V17 H14 V7 Z";

    // The path data of an icon by its key ("IconCopy"), or an empty text for an unknown key.
    static QString IconData(QStringView key);

    // The application style sheet for one set of brushes.
    static QString Sheet(const ThemeBrushes& brushes);
    // The background and text colour of a "tag" with the given class ("differs", "failed", ...),
    // for views that paint their tags; none for a plain tag.
    static std::optional<std::pair<QColor, QColor>> TagColours(QStringView name);
};

} // namespace Tessary::Desktop::Styles
