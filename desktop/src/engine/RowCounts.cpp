#include "engine/RowCounts.h"

#include "engine/RowStream.h"

namespace Tessary::Rowsmith {

void RowComparer::Counts::AddDifferenceAsync(const MergedRow& row, const DifferenceCallback& onDifference,
                                             Platform::Core::CancellationToken token)
{
    switch (row.State()) {
    case RowState::Same: ++m_same; return;
    case RowState::Different: ++m_different; break;
    case RowState::OnlyInSource: ++m_onlyInSource; break;
    case RowState::OnlyInTarget: ++m_onlyInTarget; break;
    }
    // A row that is neither kept nor passed on only adds to the column tallies: no values needed.
    if (!onDifference && m_rows.size() >= m_rowLimit) {
        for (const QString& name : row.ColumnNames())
            ++m_changes[name];
        m_moreRows = true;
        return;
    }
    RowDifference d = row.Difference();
    for (const QString& name : d.Columns)
        ++m_changes[name];
    if (onDifference)
        onDifference(d, token);
    if (m_rows.size() < m_rowLimit)
        m_rows.append(std::move(d));
    else
        m_moreRows = true;
}

TableComparison RowComparer::Counts::Result(const QString& table, const std::optional<QString>& error) const
{
    return TableComparison{table, m_same, m_different, m_onlyInSource, m_onlyInTarget, m_rows, m_moreRows, error, m_changes};
}

} // namespace Tessary::Rowsmith
