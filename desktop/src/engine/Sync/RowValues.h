#pragma once

#include "engine/DataValue.h"
#include "engine/RowComparer.h"

namespace Tessary::Rowsmith {

// Where a statement's values come from: a row of values, or one side of a merged row, whose
// values are then read only for the columns the statement writes.
class RowValues {
public:
    // Implicit: a row of values is the usual source.
    RowValues(const DataRow& row) noexcept : m_row(&row) {}
    RowValues(const RowComparer::MergedRow& row, bool target) noexcept : m_merged(&row), m_target(target) {}

    // The value at column position i.
    DataValue At(int i) const;

private:
    const DataRow* m_row = nullptr;
    const RowComparer::MergedRow* m_merged = nullptr;
    bool m_target = false;
};

} // namespace Tessary::Rowsmith
