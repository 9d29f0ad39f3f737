#include "Tessary.Rowsmith.Desktop/Views/RowCellDelegate.h"

#include "Tessary.Rowsmith.Desktop/Views/RowGridModel.h"
#include "shell/Styles/ThemeBrushes.h"
#include "shell/Themes/ThemePalettes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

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

// Flips the tick of the row, when it takes one.
bool Flip(QAbstractItemModel* model, const QModelIndex& tick)
{
    if (!tick.flags().testFlag(Qt::ItemIsEnabled) || !tick.data(Qt::CheckStateRole).isValid())
        return false;
    const bool ticked = tick.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(tick, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace

void RowCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const RowGridModel*>(index.model());
    painter->save();
    if (!model) {
        QStyledItemDelegate::paint(painter, option, index);
    } else if (index.column() == RowGridModel::TickColumn) {
        const QVariant state = index.data(Qt::CheckStateRole);
        if (state.isValid()) {
            const QWidget* widget = option.widget;
            QStyle* style = widget ? widget->style() : QApplication::style();
            const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
            QStyleOptionButton box;
            box.rect = QRect(option.rect.center().x() - size / 2, option.rect.center().y() - size / 2, size, size);
            box.palette = option.palette;
            box.state = (state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off)
                | (index.flags().testFlag(Qt::ItemIsEnabled) ? QStyle::State_Enabled : QStyle::State_None);
            style->drawControl(QStyle::CE_CheckBox, &box, painter, widget);
        }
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
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(brushes.Accent, FocusWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option.rect).adjusted(FocusWidth / 2.0, FocusWidth / 2.0, -FocusWidth / 2.0, -FocusWidth / 2.0));
    }
    painter->restore();
}

bool RowCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Space && key->key() != Qt::Key_Select) || key->modifiers() != Qt::NoModifier)
            return false;
        // Space is taken on every cell, also of a row without a tick: the grid selects nothing.
        Flip(model, index.siblingAtColumn(RowGridModel::TickColumn));
        return true;
    }
    if (index.column() != RowGridModel::TickColumn)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    Flip(model, index);
    return true;
}

} // namespace Tessary::Rowsmith::Desktop::Views
