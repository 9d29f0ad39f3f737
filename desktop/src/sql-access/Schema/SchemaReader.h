#pragma once

#include "platform/core/Cancellation.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlDataReader.h"
#include "platform/sqlclient/SqlTransaction.h" // SqlConnection.h needs it complete
#include "sql-access/Schema/CatalogRows.h"
#include "sql-access/Schema/DatabaseSchema.h"

#include <QList>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace Tessary::Sql::Schema {

// Reads the whole schema of an open connection's current database: the server batch, then the
// catalog batch, whose rows are held until the last result set and only then built into the model.
// Never opens, closes or re-targets the connection and writes nothing.
class SchemaReader {
public:
    using Reader = Platform::SqlClient::SqlDataReader;
    using RowAction = std::function<void(const Reader&)>;

    static DatabaseSchema ReadAsync(Platform::SqlClient::SqlConnection& connection,
                                    Platform::Core::CancellationToken token);
    // None when the server batch fails with a SQL Server or invalid-operation error.
    static std::optional<ServerInfo> ReadServerAsync(Platform::SqlClient::SqlConnection& connection,
                                                     Platform::Core::CancellationToken token);

    // Calls the action once per row of the current result set.
    static void ReadRowsAsync(Reader& reader, const RowAction& action, Platform::Core::CancellationToken token);
    // Moves to the next result set, failing when there is none, and reads its rows.
    static void ReadNextAsync(Reader& reader, const RowAction& action, Platform::Core::CancellationToken token);

    static QList<DatabaseOption> ReadOptions(const Reader& reader);
    static TableRow ReadTable(const Reader& reader);
    static ColumnRow ReadColumn(const Reader& reader);
    // Pages of 8 KB to whole megabytes; a negative size (unlimited) gives none.
    static std::optional<qint64> ToMaxSize(qint64 pages);

    static constexpr int CommandTimeoutSeconds = 300;
};

} // namespace Tessary::Sql::Schema
