#include "Tessary.Rowsmith.Desktop/Views/RowGridModel.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/GridColumnViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/GridRowViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "platform/ui/PlainText.h"

namespace Tessary::Rowsmith::Desktop::Views {

using ViewModels::GridColumnViewModel;
using ViewModels::GridRowViewModel;

RowGridModel::RowGridModel(ViewModels::RowGridViewModel* grid, QObject* parent) : QAbstractTableModel(parent), m_grid(grid)
{
    if (!grid)
        return;
    // Rows and columns are replaced whole on every page and filter change.
    for (Platform::Mvvm::ObservableListBase* list :
         {static_cast<Platform::Mvvm::ObservableListBase*>(&grid->Rows()), static_cast<Platform::Mvvm::ObservableListBase*>(&grid->Columns())}) {
        connect(list, &Platform::Mvvm::ObservableListBase::Resetting, this, [this] { beginResetModel(); });
        connect(list, &Platform::Mvvm::ObservableListBase::Reset, this, [this] { endResetModel(); });
    }
    // Every tick and every change of the choices ends in this notification.
    connect(grid, &ViewModels::RowGridViewModel::PropertyChanged, this, [this](std::string_view name) {
        if (name == "AllTicked" || name == "CanTickAll")
            TicksChanged();
    });
}

GridRowViewModel* RowGridModel::RowAt(int row) const
{
    return m_grid && row >= 0 && row < m_grid->Rows().Count() ? m_grid->Rows()[row] : nullptr;
}

GridColumnViewModel* RowGridModel::ColumnAt(int column) const
{
    const int at = column - FirstValueColumn;
    return m_grid && at >= 0 && at < m_grid->Columns().Count() ? m_grid->Columns()[at] : nullptr;
}

std::optional<ViewModels::GridCellViewModel> RowGridModel::CellAt(const QModelIndex& index) const
{
    const GridRowViewModel* row = RowAt(index.row());
    const int at = index.column() - FirstValueColumn;
    if (!row || at < 0 || at >= row->CellCount())
        return std::nullopt;
    return row->Cell(at);
}

int RowGridModel::WidthOf(int column) const
{
    if (column == TickColumn)
        return 44;
    if (column == StateColumn)
        return 110;
    const GridColumnViewModel* shown = ColumnAt(column);
    return shown ? static_cast<int>(shown->Width()) : 0;
}

int RowGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_grid ? 0 : m_grid->Rows().Count();
}

int RowGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_grid ? 0 : FirstValueColumn + m_grid->Columns().Count();
}

QVariant RowGridModel::data(const QModelIndex& index, int role) const
{
    const GridRowViewModel* row = RowAt(index.row());
    if (!row)
        return {};
    if (index.column() == TickColumn) {
        if (!row->CanInclude())
            return {};
        if (role == Qt::CheckStateRole)
            return row->Ticked() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Clear to leave this row as it is");
        return {};
    }
    if (index.column() == StateColumn)
        return role == Qt::DisplayRole ? QVariant(row->State()) : QVariant();
    const auto cell = CellAt(index);
    if (!cell)
        return {};
    if (role == Qt::DisplayRole)
        return cell->IsKey() ? cell->Value() : cell->Source() + QStringLiteral(" | ") + cell->Target();
    if (role == Qt::ToolTipRole)
        return Platform::Ui::PlainText::ToolTip(cell->Tip());
    return {};
}

QVariant RowGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (section == TickColumn)
        return role == Qt::ToolTipRole
            ? QVariant(QStringLiteral("Tick or clear every row on this page. Clear a row's tick to leave it as it is."))
            : QVariant();
    if (section == StateColumn)
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("Row")) : QVariant();
    const GridColumnViewModel* column = ColumnAt(section);
    if (!column)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return column->Name();
    case Qt::ToolTipRole:
        return Platform::Ui::PlainText::ToolTip(column->Name());
    case DetailRole:
        return column->Detail();
    default:
        return {};
    }
}

Qt::ItemFlags RowGridModel::flags(const QModelIndex& index) const
{
    const GridRowViewModel* row = RowAt(index.row());
    if (!row)
        return Qt::NoItemFlags;
    if (index.column() != TickColumn)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!row->CanInclude())
        return Qt::NoItemFlags;
    return row->CanTick() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsUserCheckable;
}

bool RowGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    GridRowViewModel* row = RowAt(index.row());
    if (!row || index.column() != TickColumn || role != Qt::CheckStateRole || !row->CanTick())
        return false;
    row->SetTicked(value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void RowGridModel::TicksChanged()
{
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, TickColumn), index(rows - 1, TickColumn), {Qt::CheckStateRole});
    emit headerDataChanged(Qt::Horizontal, TickColumn, TickColumn);
}

} // namespace Tessary::Rowsmith::Desktop::Views
