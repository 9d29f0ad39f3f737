#pragma once

#include "engine/DataValue.h"
#include "engine/RowState.h"

#include <QStringList>

#include <optional>

namespace Tessary::Rowsmith {

// One merged row: its key in key order (from the source row, or the target row when only there),
// both sides' values in the pair's column order, and for Different the names of the columns that differ.
struct RowDifference {
    RowState State = RowState::Same;
    DataRow Key{};
    std::optional<DataRow> Source{};
    std::optional<DataRow> Target{};
    QStringList Columns{};

    friend bool operator==(const RowDifference&, const RowDifference&) = default;
};

} // namespace Tessary::Rowsmith
