#pragma once

#include <QWidget>

namespace Tessary::Platform::Ui {

// A handle the user drags sideways: a west-east sizing cursor, its own hover and pressed colours,
// the horizontal movement of every mouse move while pressed, and the end of the drag on release.
class DragThumb : public QWidget {
    Q_OBJECT
public:
    explicit DragThumb(int width, QWidget* parent = nullptr);

    void SetColours(const QColor& hover, const QColor& pressed);
    bool IsPressed() const { return m_pressed; }

signals:
    void DragDelta(double horizontal);
    void DragCompleted();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_pressed = false;
    bool m_hovered = false;
    double m_last = 0;
    QColor m_hover;
    QColor m_pressedColour;
};

} // namespace Tessary::Platform::Ui
