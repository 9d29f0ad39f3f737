#include "engine/RowCounts.h"

#include "engine/RowStream.h"

namespace Tessary::Rowsmith {

void RowComparer::Counts::AddDifferenceAsync(const MergedRow& row, const DifferenceCallback& onDifference,
                                             const Platform::Core::CancellationToken& token)
{
    Count(row);
    // A row that is neither kept nor passed on only adds to the column tallies: no values needed.
    if (!onDifference && m_rows.size() >= m_rowLimit) {
        m_moreRows = true;
        return;
    }
    RowDifference d = row.Difference();
    if (onDifference)
        onDifference(d, token);
    if (m_rows.size() < m_rowLimit)
        m_rows.append(std::move(d));
    else
        m_moreRows = true;
}

void RowComparer::Counts::Keep(const MergedRow& row)
{
    if (m_rows.size() < m_rowLimit)
        m_rows.append(row.Difference());
    else
        m_moreRows = true;
}

void RowComparer::Counts::Count(const MergedRow& row)
{
    switch (row.State()) {
    case RowState::Same: ++m_same; return;
    case RowState::Different: ++m_different; break;
    case RowState::OnlyInSource: ++m_onlyInSource; break;
    case RowState::OnlyInTarget: ++m_onlyInTarget; break;
    }
    for (int i : row.Differing()) {
        const auto at = static_cast<std::size_t>(i);
        if (at >= m_changes.size())
            m_changes.resize(at + 1, 0);
        if (m_changes[at]++ == 0)
            m_changed.push_back(i);
    }
}

TableComparison RowComparer::Counts::Result(const QString& table, const std::optional<QString>& error) const
{
    ColumnChangeCounts changes;
    for (int i : m_changed)
        changes[m_pair.Columns[i].Name()] = m_changes[static_cast<std::size_t>(i)];
    return TableComparison{table, m_same, m_different, m_onlyInSource, m_onlyInTarget, m_rows, m_moreRows, error, changes};
}

} // namespace Tessary::Rowsmith
