#pragma once

#include <QStyledItemDelegate>

namespace Tessary::Rowsmith::Desktop::Views {

// Draws one line of the comparison's table list: the tick (off for a table that can not be
// synced), the name in semibold with its result tag, and the counts under it, muted. A click on
// the tick sets CheckStateRole. Everything is plain text.
class TableResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ResultRole = Qt::UserRole + 1; // "differs", "failed" or "same"
    static constexpr int CountsRole = Qt::UserRole + 2;
    static constexpr int CanTickRole = Qt::UserRole + 3; // the table can be synced

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the tick box of a line is drawn.
    static QRect TickRect(const QStyleOptionViewItem& option, const QWidget* widget);
};

} // namespace Tessary::Rowsmith::Desktop::Views
