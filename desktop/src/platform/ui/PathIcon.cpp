#include "platform/ui/PathIcon.h"

#include "platform/ui/PathGeometry.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace Tessary::Platform::Ui {
namespace {

class PathIconEngine : public QIconEngine {
public:
    explicit PathIconEngine(QPainterPath path) : m_path(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette palette = QApplication::palette();
        const QColor colour = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                            QPalette::ButtonText);
        PathIcon::Paint(*painter, m_path, rect, colour);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new PathIconEngine(m_path); }

private:
    QPainterPath m_path;
};

} // namespace

PathIcon::PathIcon(const QString& data, QSize size, QWidget* parent)
    : QWidget(parent), m_path(PathGeometry::Parse(data)), m_size(size)
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PathIcon::Paint(QPainter& painter, const QPainterPath& path, const QRectF& rect, const QColor& colour)
{
    const double scale = std::min(rect.width(), rect.height()) / 24.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center().x() - 12 * scale, rect.center().y() - 12 * scale);
    painter.scale(scale, scale);
    painter.fillPath(path, colour);
    painter.restore();
}

QIcon PathIcon::Icon(const QString& data)
{
    return QIcon(new PathIconEngine(PathGeometry::Parse(data)));
}

void PathIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint(painter, m_path, rect(), palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                   QPalette::WindowText));
}

} // namespace Tessary::Platform::Ui
