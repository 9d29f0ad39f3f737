#pragma once

#include "engine/TableMatch.h"
#include "sql-access/Schema/DatabaseSchema.h"
#include "sql-access/SqlTarget.h"

#include <QStringList>

#include <optional>

namespace Tessary::Rowsmith {

// A matched comparison: both targets, both schemas as read, and their pairing. Every later
// compare, page, script and synchronisation works from it.
struct DataMatch {
    Sql::SqlTarget Source{};
    Sql::SqlTarget Target{};
    Sql::Schema::DatabaseSchema SourceSchema{};
    Sql::Schema::DatabaseSchema TargetSchema{};
    TableMatch Tables{};

    // The pairs named (ignoring case, the exact spelling first), in the order given, each once;
    // every pair when none are named. ArgumentException for a name that is not among the pairs.
    QList<TablePair> Select(const std::optional<QStringList>& names) const;

    friend bool operator==(const DataMatch&, const DataMatch&) = default;
};

} // namespace Tessary::Rowsmith
