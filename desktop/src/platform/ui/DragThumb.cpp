#include "platform/ui/DragThumb.h"

#include <QMouseEvent>
#include <QPainter>

namespace Tessary::Platform::Ui {

DragThumb::DragThumb(int width, QWidget* parent) : QWidget(parent)
{
    setFixedWidth(width);
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_Hover);
}

void DragThumb::SetColours(const QColor& hover, const QColor& pressed)
{
    m_hover = hover;
    m_pressedColour = pressed;
    update();
}

void DragThumb::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    // Screen positions: the thumb itself moves while the dock it sizes changes width.
    m_last = event->globalPosition().x();
    update();
}

void DragThumb::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const double now = event->globalPosition().x();
    const double delta = now - m_last;
    m_last = now;
    if (delta != 0)
        emit DragDelta(delta);
}

void DragThumb::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    update();
    emit DragCompleted();
}

void DragThumb::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void DragThumb::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void DragThumb::paintEvent(QPaintEvent*)
{
    const QColor colour = m_pressed ? m_pressedColour : m_hovered ? m_hover : QColor(0xFF, 0xFF, 0xFF, 0x00);
    if (colour.alpha() == 0)
        return;
    QPainter(this).fillRect(rect(), colour);
}

} // namespace Tessary::Platform::Ui
