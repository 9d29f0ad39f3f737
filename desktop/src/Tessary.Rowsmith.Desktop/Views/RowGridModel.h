#pragma once

#include "Tessary.Rowsmith.Desktop/ViewModels/GridCellViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <optional>

namespace Tessary::Rowsmith::Desktop::ViewModels {
class GridColumnViewModel;
class GridRowViewModel;
}

namespace Tessary::Rowsmith::Desktop::Views {

// The shown page of a row grid as one table: the tick column, the row's state, then one column
// per shown grid column. It follows the grid's rows and columns; values are worked out when
// asked for, so a page costs no widget and no object per cell.
class RowGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int TickColumn = 0;
    static constexpr int StateColumn = 1;
    static constexpr int FirstValueColumn = 2;
    // The detail line of a column header.
    static constexpr int DetailRole = Qt::UserRole + 1;

    explicit RowGridModel(ViewModels::RowGridViewModel* grid, QObject* parent = nullptr);

    ViewModels::RowGridViewModel* Grid() const { return m_grid; }
    ViewModels::GridRowViewModel* RowAt(int row) const;
    ViewModels::GridColumnViewModel* ColumnAt(int column) const;
    std::optional<ViewModels::GridCellViewModel> CellAt(const QModelIndex& index) const;
    // The fixed width of a column: 44, 110, or the grid column's width.
    int WidthOf(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void TicksChanged();

    QPointer<ViewModels::RowGridViewModel> m_grid;
};

} // namespace Tessary::Rowsmith::Desktop::Views
