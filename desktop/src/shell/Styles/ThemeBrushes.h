#pragma once

#include <QColor>

namespace Tessary::Desktop::Styles {

// The theme-dependent brushes of the shared style sheet, one set per variant.
struct ThemeBrushes {
    QColor ChromeMediumLow; // bar and hover background
    QColor BaseLow;         // lines and the plain tag background
    QColor BaseMedium;      // muted text
    QColor ErrorText;
    QColor Accent;          // the accent button
    QColor AccentText;
    QColor BaseMediumLow;   // a pressed drag handle
    QColor ControlStrong;   // the edge of an unticked box or radio dot: 3:1 or more on window and base

    static ThemeBrushes Light();
    static ThemeBrushes Dark();
};

// The fixed colours, the same in both variants.
namespace FixedColours {
inline const QColor Amber{0xD9, 0xA3, 0x00};
inline const QColor Green{0x2E, 0x9E, 0x4F};
inline const QColor Red{0xD6, 0x45, 0x45};
inline const QColor Black{0x00, 0x00, 0x00};
inline const QColor White{0xFF, 0xFF, 0xFF};
inline const QColor TransparentWhite{0xFF, 0xFF, 0xFF, 0x00};
} // namespace FixedColours

} // namespace Tessary::Desktop::Styles
