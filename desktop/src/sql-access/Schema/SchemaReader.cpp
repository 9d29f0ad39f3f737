#include "sql-access/Schema/SchemaReader.h"

#include "platform/sqlclient/SqlCommand.h"
#include "platform/sqlclient/SqlException.h"
#include "sql-access/Schema/Catalog.h"
#include "sql-access/Schema/CatalogBatches.h"
#include "sql-access/Schema/CatalogRowHandlers.h"
#include "sql-access/Schema/CatalogValues.h"

namespace Tessary::Sql::Schema {

using namespace Platform::SqlClient;
using namespace CatalogValues;
using Platform::Core::CancellationToken;

DatabaseSchema SchemaReader::ReadAsync(SqlConnection& connection, CancellationToken token)
{
    const std::optional<ServerInfo> server = ReadServerAsync(connection, token);

    SqlCommand command(CatalogBatches::CatalogBatch(), &connection);
    command.SetCommandTimeout(CommandTimeoutSeconds);
    std::unique_ptr<SqlDataReader> reader = command.ExecuteReaderAsync(token);

    Catalog catalog;
    for (int set = 0; set < CatalogBatches::CatalogResultSets; ++set) {
        const CatalogRowHandler handler = CatalogRowHandlers[set];
        const RowAction action = [&catalog, handler](const Reader& row) { handler(row, catalog); };
        if (set == 0)
            ReadRowsAsync(*reader, action, token);
        else
            ReadNextAsync(*reader, action, token);
    }

    DatabaseSchema schema = catalog.Build(connection.DataSource());
    schema.ServerInfo = server;
    return schema;
}

std::optional<ServerInfo> SchemaReader::ReadServerAsync(SqlConnection& connection, CancellationToken token)
{
    try {
        SqlCommand command(CatalogBatches::ServerBatch(), &connection);
        command.SetCommandTimeout(CommandTimeoutSeconds);
        std::unique_ptr<SqlDataReader> reader = command.ExecuteReaderAsync(token);
        if (!reader->ReadAsync(token))
            return std::nullopt;

        ServerInfo server;
        server.Name = OptText(*reader, 0).value_or(connection.DataSource());
        server.ProductVersion = OptText(*reader, 1).value_or(QString());
        server.ProductLevel = OptText(*reader, 2);
        server.UpdateLevel = OptText(*reader, 3);
        server.Edition = OptText(*reader, 4);
        server.EngineEdition = OptInt(*reader, 5).value_or(0);
        server.Collation = OptText(*reader, 6);
        ReadNextAsync(
            *reader,
            [&server](const Reader& row) {
                server.Settings.append(ServerSetting{Text(row, 0), OptText(row, 1).value_or(QString())});
            },
            token);
        return server;
    } catch (const SqlException&) {
        // Without server facts the schema still reads; the backup check then goes by the name.
        return std::nullopt;
    } catch (const Platform::Core::InvalidOperationException&) {
        return std::nullopt;
    }
}

void SchemaReader::ReadRowsAsync(Reader& reader, const RowAction& action, CancellationToken token)
{
    while (reader.ReadAsync(token))
        action(reader);
}

void SchemaReader::ReadNextAsync(Reader& reader, const RowAction& action, CancellationToken token)
{
    if (!reader.NextResultAsync(token))
        throw Platform::Core::InvalidOperationException(
            QStringLiteral("The catalog query returned fewer result sets than expected."));
    ReadRowsAsync(reader, action, token);
}

std::optional<qint64> SchemaReader::ToMaxSize(qint64 pages)
{
    if (pages < 0)
        return std::nullopt;
    return pages / 128;
}

} // namespace Tessary::Sql::Schema
