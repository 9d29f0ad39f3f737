#pragma once

#include "Tessary.Rowsmith.Desktop/Views/RowGridTable.h"

#include <QPointer>
#include <QWidget>

class QTabBar;

namespace Tessary::Rowsmith::Desktop::ViewModels {
class RowGridViewModel;
}

namespace Tessary::Rowsmith::Desktop::Views {

class RowGridModel;

// One table's rows: the sync choices, the row tabs, the paging and a page of rows in one table
// view whose header ("HeaderScroll") follows the rows ("RowScroll") natively, its left columns
// frozen in view. No widget per row or cell: the widget count is the same for 1 row and for 100.
class RowGridView : public QWidget {
    Q_OBJECT
public:
    explicit RowGridView(ViewModels::RowGridViewModel* grid, QWidget* parent = nullptr);

    QTableView* RowScroll() const { return m_rows; }
    RowGridTable* Table() const { return m_rows; }
    RowGridModel* Model() const { return m_model; }
    QTabBar* Tabs() const { return m_tabs; }

private:
    QPointer<ViewModels::RowGridViewModel> m_grid;
    RowGridModel* m_model = nullptr;
    RowGridTable* m_rows = nullptr;
    QTabBar* m_tabs = nullptr;
};

} // namespace Tessary::Rowsmith::Desktop::Views
