#include "engine/SqlServiceRows.h"

#include "engine/SqlRowConnection.h"

namespace Tessary::Rowsmith {

SqlServiceRows::SqlServiceRows(std::shared_ptr<Sql::ISqlService> sql) : m_sql(std::move(sql)) {}

Sql::Schema::DatabaseSchema SqlServiceRows::ReadSchemaAsync(const Sql::SqlTarget& target, Platform::Core::CancellationToken token)
{
    return m_sql->ReadSchemaAsync(target, token);
}

std::unique_ptr<RowConnection> SqlServiceRows::OpenAsync(const Sql::SqlTarget& target, Platform::Core::CancellationToken token)
{
    return std::make_unique<SqlRowConnection>(m_sql->OpenAsync(target, token));
}

} // namespace Tessary::Rowsmith
