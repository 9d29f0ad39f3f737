#include "Tessary.Rowsmith.Desktop/Views/RowCellDelegate.h"

#include "Tessary.Rowsmith.Desktop/Views/RowGridModel.h"
#include "shell/Styles/ThemeBrushes.h"
#include "shell/Themes/ThemePalettes.h"

#include <QPainter>

namespace Tessary::Rowsmith::Desktop::Views {

namespace {

void DrawText(QPainter* painter, const QStyleOptionViewItem& option, const QRect& box, const QString& text, bool bold = false)
{
    const QRect inner = box.adjusted(6, 3, -6, -3);
    QFont font = option.font;
    font.setBold(bold);
    painter->setFont(font);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, inner.width()));
}

} // namespace

void RowCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const RowGridModel*>(index.model());
    painter->save();
    if (!model || index.column() == RowGridModel::TickColumn) {
        QStyleOptionViewItem centred = option;
        centred.decorationAlignment = Qt::AlignCenter;
        QStyledItemDelegate::paint(painter, centred, index);
    } else if (index.column() == RowGridModel::StateColumn) {
        DrawText(painter, option, option.rect, index.data().toString(), true);
    } else if (const auto cell = model->CellAt(index)) {
        if (cell->IsKey()) {
            DrawText(painter, option, option.rect, cell->Value());
        } else {
            QRect source = option.rect;
            source.setWidth(option.rect.width() / 2);
            QRect target = option.rect;
            target.setLeft(source.right() + 1);
            const auto side = [&](const QRect& box, const QString& text, bool present) {
                if (cell->IsDifferent())
                    painter->fillRect(box, Changed);
                if (!present)
                    painter->fillRect(box, Missing);
                DrawText(painter, option, box, text);
            };
            side(source, cell->Source(), cell->HasSource());
            side(target, cell->Target(), cell->HasTarget());
        }
    }
    const auto brushes = Tessary::Desktop::Themes::ThemePalettes::IsDark(option.palette)
        ? Tessary::Desktop::Styles::ThemeBrushes::Dark()
        : Tessary::Desktop::Styles::ThemeBrushes::Light();
    painter->setPen(brushes.BaseLow);
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

} // namespace Tessary::Rowsmith::Desktop::Views
