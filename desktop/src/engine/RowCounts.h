#pragma once

#include "engine/RowComparer.h"
#include "engine/RowStream.h"

namespace Tessary::Rowsmith {

// One table's tally: the four counters, the first differing rows up to the limit and how often
// each column differs.
class RowComparer::Counts {
public:
    Counts(int rowLimit, const TablePair& pair) : m_rowLimit(rowLimit < 0 ? 0 : rowLimit), m_pair(pair) {}

    // A Same row is only counted; any other is counted, kept while there is room and passed on.
    void AddAsync(const MergedRow& row, const DifferenceCallback& onDifference, const Platform::Core::CancellationToken& token)
    {
        if (row.State() == RowState::Same) {
            ++m_same;
            return;
        }
        AddDifferenceAsync(row, onDifference, token);
    }
    // The same, the row itself passed on.
    void AddAsync(const MergedRow& row, const RowCallback& onRow, const Platform::Core::CancellationToken& token)
    {
        if (row.State() == RowState::Same) {
            ++m_same;
            return;
        }
        Count(row);
        onRow(row, token);
        Keep(row);
    }
    TableComparison Result(const QString& table, const std::optional<QString>& error) const;

private:
    void AddDifferenceAsync(const MergedRow& row, const DifferenceCallback& onDifference, const Platform::Core::CancellationToken& token);
    // The counters and column tallies of a row that is not Same.
    void Count(const MergedRow& row);
    // The row among the kept ones while there is room.
    void Keep(const MergedRow& row);

    int m_rowLimit;
    const TablePair& m_pair;
    QList<RowDifference> m_rows;
    // How often each column differs, by position, and the positions in the order first seen:
    // named only in the result, so that counting a row touches no text.
    std::vector<qint64> m_changes;
    std::vector<int> m_changed;
    qint64 m_same = 0, m_different = 0, m_onlyInSource = 0, m_onlyInTarget = 0;
    bool m_moreRows = false;
};

} // namespace Tessary::Rowsmith
