#pragma once

#include <QPalette>

namespace Tessary::Desktop::Themes {

// The light and dark palettes the theme switcher puts in force.
struct ThemePalettes {
    static QPalette Light();
    static QPalette Dark();
    // Whether a palette reads as dark (its window colour is darker than mid-grey).
    static bool IsDark(const QPalette& palette);
};

} // namespace Tessary::Desktop::Themes
