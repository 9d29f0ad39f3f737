#pragma once

#include <QString>

namespace Tessary::Rowsmith {

// The state of one merged row.
enum class RowState : int {
    Different = 0,    // key on both sides, at least one compared column differs
    OnlyInSource = 1,
    OnlyInTarget = 2,
    Same = 3,         // key on both sides, every compared column the same
};

QString ToString(RowState state);

} // namespace Tessary::Rowsmith
