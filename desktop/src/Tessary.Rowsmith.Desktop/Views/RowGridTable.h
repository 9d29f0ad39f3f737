#pragma once

#include <QTableView>

namespace Tessary::Rowsmith::Desktop::Views {

class RowGridHeader;
class RowGridModel;

// The row grid's table of one page. The tick, state and key columns stay at its left while the
// other columns scroll sideways under them: a second view over the same model and the same
// current cell is laid over the left of the first and follows its rows up and down. The grid
// takes the keyboard: the arrow keys move the current cell, Space ticks or clears its row.
class RowGridTable : public QTableView {
    Q_OBJECT
public:
    explicit RowGridTable(RowGridModel* model, QWidget* parent = nullptr);

    QTableView* Frozen() const { return m_frozen; }
    // The header over the frozen columns, whose tick-all box takes the keyboard.
    RowGridHeader* FrozenHeader() const { return m_frozenHeader; }
    // How far from the left the scrolling columns start to show.
    int FrozenWidth() const;
    // Fixes every column's width and which columns stay in view; again after each new page.
    void SizeColumns();

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // How many columns from the left stay in view: the tick, state and key columns, fewer when
    // the grid is too narrow to show others beside them.
    int FrozenCount() const;
    // The width of the first columns.
    int LeftWidth(int columns) const;
    void PlaceFrozen();

    RowGridModel* m_model;
    QTableView* m_frozen;
    RowGridHeader* m_frozenHeader;
};

} // namespace Tessary::Rowsmith::Desktop::Views
