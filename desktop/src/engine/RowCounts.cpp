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
    if (row.State() == RowState::Different)
        for (int i : row.DifferingColumns())
            ++m_changes[row.Pair().Columns[i].Name()];
    const bool keep = m_rows.size() < m_rowLimit;
    if (!keep)
        m_moreRows = true;
    // Rows past the limit that nobody is handed are only counted, never built.
    if (!keep && !onDifference)
        return;
    RowDifference d = row.Difference();
    if (onDifference)
        onDifference(d, token);
    if (keep)
        m_rows.append(std::move(d));
}

TableComparison RowComparer::Counts::Result(const QString& table, const std::optional<QString>& error) const
{
    return TableComparison{table, m_same, m_different, m_onlyInSource, m_onlyInTarget, m_rows, m_moreRows, error, m_changes};
}

} // namespace Tessary::Rowsmith
