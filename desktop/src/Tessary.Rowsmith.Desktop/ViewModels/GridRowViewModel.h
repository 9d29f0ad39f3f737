#pragma once

#include "Tessary.Rowsmith.Desktop/ViewModels/GridCellViewModel.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace Tessary::Rowsmith::Desktop::ViewModels {

class RowChoices;

// A column the grid shows: its place in the table's column list, its name, whether it is a key.
struct ShownColumn {
    int Position = 0;
    QString Name{};
    bool IsKey = false;
};
using ShownColumns = std::shared_ptr<const QList<ShownColumn>>;

// One row of the grid. Its tick lives in the table's row choices, not here, so it survives
// pages and tabs.
class GridRowViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    GridRowViewModel(std::shared_ptr<const RowDifference> row, QString id, RowChoices* choices, ShownColumns columns,
                     QObject* parent = nullptr);

    // One cell per shown column, in column order.
    QList<GridCellViewModel> Cells() const;
    int CellCount() const { return static_cast<int>(m_columns->size()); }
    GridCellViewModel Cell(int column) const;

    // "Different", "Only in source", "Only in target" or "Same".
    QString State() const;
    bool CanInclude() const { return m_row->State != RowState::Same; }
    bool CanTick() const;
    bool Ticked() const;
    void SetTicked(bool value);

    const RowDifference& Difference() const { return *m_row; }
    const QString& Id() const { return m_id; }

    // The choices changed which kinds of change are allowed.
    void ChoicesChanged();

private:
    std::shared_ptr<const RowDifference> m_row;
    QString m_id;
    QPointer<RowChoices> m_choices;
    ShownColumns m_columns;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
