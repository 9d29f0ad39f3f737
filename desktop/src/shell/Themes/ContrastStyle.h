#pragma once

#include <QProxyStyle>

namespace Tessary::Desktop::Themes {

// Fusion with edges that can be seen: an enabled check box's or radio button's indicator gets an
// edge in the theme's strong control colour, and every focus ring (the focus frame, a focused
// button or text box) the accent colour, both at 3:1 or more against the window and base colours
// of either theme. Fusion derives them from the window colour, too faint on the dark one.
class ContrastStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes the Fusion style.
    ContrastStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace Tessary::Desktop::Themes
