#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace Tessary::Rowsmith::Desktop::Views {

// Paints a row grid's cells: a key value alone; any other column as source | target, a value
// that differs on amber, a missing side on grey; every cell with a line at its right and bottom.
// Texts are plain and cut with "…" to the cell. The grid's current cell, while the grid has the
// keyboard, is framed in the accent colour.
class RowCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static inline const QColor Changed{0xD9, 0xA3, 0x00, 0x55};
    static inline const QColor Missing{0x80, 0x80, 0x80, 0x18};
    // The width of the current cell's frame.
    static constexpr int FocusWidth = 2;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A click anywhere in a row's tick cell, or Space on any cell of the row, flips the row's tick
    // when the row takes one.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace Tessary::Rowsmith::Desktop::Views
