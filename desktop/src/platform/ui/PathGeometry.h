#pragma once

#include <QPainterPath>
#include <QStringView>

namespace Tessary::Platform::Ui::PathGeometry {

// Parses path markup into a painter path: the commands M, L, H, V, C, A and Z (upper case
// absolute, lower case relative), numbers separated by spaces or commas. A leading "F1" selects
// the non-zero fill rule, "F0" or nothing the even-odd rule. Malformed data gives the path up to
// the first fault (an icon is decoration, never a reason to fail).
QPainterPath Parse(QStringView data);

} // namespace Tessary::Platform::Ui::PathGeometry
