#pragma once

#include "engine/DataValue.h"
#include "engine/TablePair.h"

#include <QString>

namespace Tessary::Rowsmith {

// The identity text of a row: its key values as T-SQL literals in key order, joined by ", ".
// Equal keys give equal texts on every read.
class RowIds {
public:
    RowIds() = delete;
    static QString Of(const TablePair& pair, const DataRow& key);
};

} // namespace Tessary::Rowsmith
