#pragma once

#include "engine/RowComparer.h"

namespace Tessary::Rowsmith {

// One side's key-ordered rows. Each move decodes only the key columns (to check the order and to
// merge); other columns are read from the reader's current row when asked.
class RowComparer::RowStream {
public:
    RowStream(RowReader& reader, const std::vector<ValueKind>& kinds, const std::vector<int>& keyIndexes, QString side);

    // Reads the next row; false after the last. RowsmithException when its key repeats the
    // previous one or sorts before it, and after the last row when another result set follows.
    bool MoveAsync(Platform::Core::CancellationToken token);
    bool HasRow() const noexcept { return m_hasRow; }

    // The current row's key values in key order.
    const std::vector<DataValue>& Key() const noexcept { return m_key; }
    DataRow KeyRow() const;
    // Column i of the current row (key columns from the decoded key).
    DataValue Value(int i) const;
    DataRow Row() const;
    RowReader& Reader() const noexcept { return m_reader; }
    // For column i, the key position, or -1 when it is not a key column.
    int KeyPosition(int i) const noexcept { return m_keyPosition[static_cast<std::size_t>(i)]; }

    // Key order of two decoded keys.
    static int Order(const std::vector<ValueKind>& keyKinds, const std::vector<DataValue>& a, const std::vector<DataValue>& b);
    const std::vector<ValueKind>& KeyKinds() const noexcept { return m_keyKinds; }

private:
    RowReader& m_reader;
    const std::vector<ValueKind>& m_kinds;
    const std::vector<int>& m_keyIndexes;
    std::vector<ValueKind> m_keyKinds;
    std::vector<int> m_keyPosition;
    QString m_side;
    bool m_hasRow = false;
    bool m_hadRow = false;
    std::vector<DataValue> m_key;
    std::vector<DataValue> m_previous;
};

// One merged row as the visitor sees it: the state at once, the values only when asked.
class RowComparer::MergedRow {
public:
    MergedRow(const TablePair& pair, RowState state, const RowStream* source, const RowStream* target,
              const std::vector<int>& differing)
        : m_pair(pair), m_state(state), m_source(source), m_target(target), m_differing(differing) {}

    RowState State() const noexcept { return m_state; }
    // Builds the full RowDifference (allocates; never needed for a counted Same row).
    RowDifference Difference() const;

private:
    const TablePair& m_pair;
    RowState m_state;
    const RowStream* m_source;
    const RowStream* m_target;
    const std::vector<int>& m_differing;
};

} // namespace Tessary::Rowsmith
