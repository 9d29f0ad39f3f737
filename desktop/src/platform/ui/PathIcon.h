#pragma once

#include <QIcon>
#include <QPainterPath>
#include <QWidget>

namespace Tessary::Platform::Ui {

// Path markup drawn on a 24 × 24 grid, scaled to fit, filled with the palette's text colour at
// paint time, so a theme switch recolours it at once.
class PathIcon : public QWidget {
    Q_OBJECT
public:
    explicit PathIcon(const QString& data, QSize size = {16, 16}, QWidget* parent = nullptr);

    const QPainterPath& Path() const { return m_path; }
    QSize sizeHint() const override { return m_size; }

    // Paints path into rect with colour, the 24 × 24 grid scaled uniformly and centred.
    static void Paint(QPainter& painter, const QPainterPath& path, const QRectF& rect, const QColor& colour);
    // An icon for buttons and actions, coloured from the application palette's button text.
    static QIcon Icon(const QString& data);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainterPath m_path;
    QSize m_size;
};

} // namespace Tessary::Platform::Ui
