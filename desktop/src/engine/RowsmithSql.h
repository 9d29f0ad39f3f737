#pragma once

#include "engine/RowConnection.h"
#include "platform/core/Cancellation.h"
#include "sql-access/Schema/DatabaseSchema.h"
#include "sql-access/SqlTarget.h"

#include <memory>

namespace Tessary::Rowsmith {

// What the engine's façade needs of the SQL Server layer: schemas and open connections. The SQL
// service is adapted to it (SqlServiceRows); tests give fakes.
class RowsmithSql {
public:
    virtual ~RowsmithSql() = default;
    // The whole schema of the target, over a connection of its own that it closes.
    virtual Sql::Schema::DatabaseSchema ReadSchemaAsync(const Sql::SqlTarget& target, Platform::Core::CancellationToken token) = 0;
    // An open connection, closed when the returned object is destroyed.
    virtual std::unique_ptr<RowConnection> OpenAsync(const Sql::SqlTarget& target, Platform::Core::CancellationToken token) = 0;
};

} // namespace Tessary::Rowsmith
