#include "engine/RowCounts.h"

#include "engine/RowStream.h"

namespace Tessary::Rowsmith {

void RowComparer::Counts::AddAsync(const MergedRow& row, const DifferenceCallback& onDifference,
                                   Platform::Core::CancellationToken token)
{
    switch (row.State()) {
    case RowState::Same: ++m_same; return;
    case RowState::Different: ++m_different; break;
    case RowState::OnlyInSource: ++m_onlyInSource; break;
    case RowState::OnlyInTarget: ++m_onlyInTarget; break;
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
