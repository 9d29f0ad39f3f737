/*
 * Presents one row difference, building its cells on request and keeping its tick in the shared
 * row choices. The choices record skipped ids, so the tick is the inverse: a row is ticked when
 * its state is allowed and its id is not skipped. If the choices object is null or already
 * destroyed, the row cannot be ticked and setting the tick does nothing.
 */
#include "Tessary.Rowsmith.Desktop/ViewModels/GridRowViewModel.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

GridRowViewModel::GridRowViewModel(std::shared_ptr<const RowDifference> row, QString id, RowChoices* choices,
                                   ShownColumns columns, QObject* parent)
    : ViewModelBase(parent), m_row(std::move(row)), m_id(std::move(id)), m_choices(choices), m_columns(std::move(columns))
{
}

QList<GridCellViewModel> GridRowViewModel::Cells() const
{
    QList<GridCellViewModel> cells;
    cells.reserve(m_columns->size());
    for (int i = 0; i < CellCount(); ++i)
        cells.append(Cell(i));
    return cells;
}

GridCellViewModel GridRowViewModel::Cell(int column) const
{
    // The argument counts shown columns, while Position counts the table's columns: with positions
    // 0 and 5 shown, Cell(1) reads the value at 5.
    const ShownColumn& shown = m_columns->at(column);
    return GridCellViewModel(m_row, shown.Position, shown.Name, shown.IsKey);
}

QString GridRowViewModel::State() const
{
    switch (m_row->State) {
    case RowState::Different:
        return QStringLiteral("Different");
    case RowState::OnlyInSource:
        return QStringLiteral("Only in source");
    case RowState::OnlyInTarget:
        return QStringLiteral("Only in target");
    case RowState::Same:
        break;
    }
    return QStringLiteral("Same");
}

bool GridRowViewModel::CanTick() const
{
    return m_choices && m_choices->Allows(m_row->State);
}

bool GridRowViewModel::Ticked() const
{
    return CanTick() && !m_choices->IsSkipped(m_id);
}

void GridRowViewModel::SetTicked(bool value)
{
    if (!CanTick() || Ticked() == value)
        return;
    m_choices->SetSkipped(m_id, !value);
    OnPropertyChanged("Ticked");
}

void GridRowViewModel::ChoicesChanged()
{
    OnPropertyChanged("CanTick");
    OnPropertyChanged("Ticked");
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
