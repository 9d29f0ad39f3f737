#pragma once

#include <QStyledItemDelegate>

namespace Tessary::Rowsmith::Desktop::Views {

// Draws one list line as the editor and the picker show it: an optional tick, the display text
// in semibold and under it the detail (DetailRole) muted, smaller and wrapped. With Inline, the
// name and the detail run on as one wrapped paragraph instead. Everything is drawn as plain
// text, never read as markup.
class TwoLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int DetailRole = Qt::UserRole + 1;
    enum class Layout { Stacked, Inline };

    explicit TwoLineDelegate(Layout layout, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    struct Parts;
    Parts Measure(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    Layout m_layout;
};

} // namespace Tessary::Rowsmith::Desktop::Views
