#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace Tessary::Rowsmith::Desktop::Views {

// Paints a row grid's cells: a key value alone; any other column as source | target, a value
// that differs on amber, a missing side on grey; every cell with a line at its right and bottom.
// Texts are plain and cut with "…" to the cell.
class RowCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static inline const QColor Changed{0xD9, 0xA3, 0x00, 0x55};
    static inline const QColor Missing{0x80, 0x80, 0x80, 0x18};

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A click anywhere in a row's tick cell flips its tick, when the row takes one.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace Tessary::Rowsmith::Desktop::Views
