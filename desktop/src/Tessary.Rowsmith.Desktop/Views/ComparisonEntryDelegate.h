#pragma once

#include <QStyledItemDelegate>

namespace Tessary::Rowsmith::Desktop::Views {

// One entry of the list of saved comparisons: its name in semibold over its description, muted
// and smaller, each on one line cut with "…". Plain text always.
class ComparisonEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int DescriptionRole = Qt::UserRole + 1;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace Tessary::Rowsmith::Desktop::Views
