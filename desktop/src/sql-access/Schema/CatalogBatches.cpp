#include "sql-access/Schema/CatalogBatches.h"

#include "sql-access/Schema/CatalogStatements.h"

#include <iterator>

namespace Tessary::Sql::Schema {

namespace {

template <class... Lists>
QString Join(const Lists&... lists)
{
    QString text;
    const auto append = [&text](const auto& list) {
        for (const char* statement : list) {
            if (!text.isEmpty())
                text += QStringLiteral("\r\n\r\n");
            text += QLatin1String(statement);
        }
    };
    (append(lists), ...);
    return text;
}

static_assert(std::size(CatalogStatements::Server) == CatalogBatches::ServerResultSets);
static_assert(std::size(CatalogStatements::Tables) + std::size(CatalogStatements::Modules)
              == CatalogBatches::CatalogResultSets);

} // namespace

const QString& CatalogBatches::ServerBatch()
{
    static const QString text = Join(CatalogStatements::Server);
    return text;
}

const QString& CatalogBatches::CatalogBatch()
{
    static const QString text = Join(CatalogStatements::Tables, CatalogStatements::Modules);
    return text;
}

} // namespace Tessary::Sql::Schema
