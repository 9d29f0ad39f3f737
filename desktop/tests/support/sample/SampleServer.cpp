#include "support/sample/SampleServer.h"

#include "support/sample/SampleCatalog.h"

#include "sql-access/Schema/CatalogBatches.h"

#include <QRegularExpression>

namespace Sample {

using namespace Tessary::Tests::Tds;
using Tessary::Sql::Schema::CatalogBatches;

namespace {

ServerOptions OptionsFor(const SampleDatabase& database, std::uint16_t port)
{
    ServerOptions options;
    options.userName = QString::fromLatin1(UserName);
    options.password = QString::fromLatin1(Password);
    options.database = database.name;
    options.encryption = Encryption::Required;
    options.port = port;
    return options;
}

Column Name(const char* name)
{
    return Column::NVarChar(QString::fromLatin1(name), 128).Nullable();
}

} // namespace

SampleServer::SampleServer(SampleDatabase database, std::uint16_t port)
    : m_database(std::move(database)), m_server(std::make_unique<TdsTestServer>(OptionsFor(m_database, port)))
{
    // The latest registration wins: the row reads first, so the exact texts below come before them.
    m_server->On([this](const Request& r) { return ReadRows(r); });
    m_server->On(CatalogBatches::ServerBatch(), ServerBatchReply());
    m_server->On(CatalogBatches::CatalogBatch(), CatalogBatchReply(m_database));
    const QString name = m_database.name;
    m_server->On([](const Request& r) { return r.text.startsWith(QLatin1String("SELECT name FROM sys.databases WHERE")); },
                 Response().ResultSet({Name("name")}, {{name}}));
    m_server->On([](const Request& r) { return r.text.startsWith(QLatin1String("SELECT CAST(SERVERPROPERTY('ProductVersion')")); },
                 Response().ResultSet({Name("version"), Name("edition"), Name("login"), Name("database")},
                                      {{"16.0.4135.4", "Developer Edition (64-bit)", UserName, name}}));
}

// SELECT <columns> FROM [schema].[table] [WHERE (...)] ORDER BY <key>: the table's rows with the
// columns asked for, in the order asked. The rows are kept in key order, and a row filter is not
// applied (the sample has no SQL engine behind it).
std::optional<Response> SampleServer::ReadRows(const Request& request) const
{
    static const QRegularExpression select(
        QStringLiteral(R"(^SELECT (.+?) FROM \[((?:[^\]]|\]\])+)\]\.\[((?:[^\]]|\]\])+)\](?: WHERE .*)? ORDER BY )"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lastName(QStringLiteral(R"(\[((?:[^\]]|\]\])+)\]$)"));
    const QRegularExpressionMatch match = select.match(request.text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto unquote = [](QString name) { return name.replace(QLatin1String("]]"), QLatin1String("]")); };
    const SampleTable* table = m_database.Find(unquote(match.captured(2)), unquote(match.captured(3)));
    if (!table) {
        return Response().Error(208, QStringLiteral("Invalid object name '%1.%2'.").arg(match.captured(2), match.captured(3)));
    }
    if (table->readError)
        return Response().Error(*table->readError);
    std::vector<Column> columns;
    std::vector<int> indexes;
    for (const QString& item : match.captured(1).split(QStringLiteral(", "))) {
        const QString column = unquote(lastName.match(item.trimmed()).captured(1));
        const int index = table->ColumnIndex(column);
        if (index < 0)
            return Response().Error(207, QStringLiteral("Invalid column name '%1'.").arg(column));
        columns.push_back(table->columns[index].wire);
        indexes.push_back(index);
    }
    std::vector<Row> rows;
    rows.reserve(table->rows.size());
    for (const Row& whole : table->rows) {
        Row row;
        for (int index : indexes)
            row.push_back(whole[static_cast<std::size_t>(index)]);
        rows.push_back(std::move(row));
    }
    return Response().ResultSet(std::move(columns), rows);
}

} // namespace Sample
