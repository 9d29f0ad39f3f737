#include "shell/Themes/ContrastStyle.h"

#include "shell/Styles/ThemeBrushes.h"
#include "shell/Themes/ThemePalettes.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace Tessary::Desktop::Themes {
namespace {

Styles::ThemeBrushes BrushesOf(const QPalette& palette)
{
    return ThemePalettes::IsDark(palette) ? Styles::ThemeBrushes::Dark() : Styles::ThemeBrushes::Light();
}

void Edge(QPainter* painter, const QRectF& rect, const QColor& colour, bool round, double radius = 2.0)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(colour, 1.0));
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    if (round)
        painter->drawEllipse(inner);
    else
        painter->drawRoundedRect(inner, radius, radius);
    painter->restore();
}

} // namespace

ContrastStyle::ContrastStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void ContrastStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    const bool enabled = option->state & State_Enabled;
    const bool focused = option->state & State_HasFocus;
    switch (element) {
    case PE_FrameFocusRect:
        Edge(painter, option->rect, BrushesOf(option->palette).Accent, false);
        return;
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (enabled)
            Edge(painter, option->rect, BrushesOf(option->palette).ControlStrong, element == PE_IndicatorRadioButton, 1.0);
        return;
    case PE_PanelButtonCommand:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (enabled && focused && (option->state & State_KeyboardFocusChange))
            Edge(painter, QRectF(option->rect).adjusted(1, 1, -1, -1), BrushesOf(option->palette).Accent, false);
        return;
    case PE_FrameLineEdit:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (enabled && focused)
            Edge(painter, option->rect, BrushesOf(option->palette).Accent, false);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

} // namespace Tessary::Desktop::Themes
