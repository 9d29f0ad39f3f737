#pragma once

#include "engine/RowsmithSql.h"
#include "sql-access/ISqlService.h"

#include <memory>

namespace Tessary::Rowsmith {

// The SQL service as the engine uses it: its connections wrapped as row connections.
class SqlServiceRows : public RowsmithSql {
public:
    explicit SqlServiceRows(std::shared_ptr<Sql::ISqlService> sql);

    Sql::Schema::DatabaseSchema ReadSchemaAsync(const Sql::SqlTarget& target, Platform::Core::CancellationToken token) override;
    std::unique_ptr<RowConnection> OpenAsync(const Sql::SqlTarget& target, Platform::Core::CancellationToken token) override;

private:
    std::shared_ptr<Sql::ISqlService> m_sql;
};

} // namespace Tessary::Rowsmith
