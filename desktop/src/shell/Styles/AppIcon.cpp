#include "shell/Styles/AppIcon.h"

#include "shell/Styles/ThemeBrushes.h"

#include <QPainter>
#include <QPixmap>

namespace Tessary::Desktop::Styles {

QIcon AppIcon::Make()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const double unit = size / 24.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeBrushes::Light().Accent);
        painter.drawRoundedRect(QRectF(0, 0, size, size), 5 * unit, 5 * unit);
        painter.setBrush(FixedColours::White);
        painter.drawRoundedRect(QRectF(4 * unit, 5 * unit, 16 * unit, 5 * unit), unit, unit);
        painter.setBrush(FixedColours::Amber);
        painter.drawRoundedRect(QRectF(4 * unit, 14 * unit, 16 * unit, 5 * unit), unit, unit);
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

} // namespace Tessary::Desktop::Styles
