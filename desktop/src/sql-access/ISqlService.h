#pragma once

#include "platform/core/Cancellation.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlTransaction.h" // SqlConnection.h needs it complete
#include "sql-access/Schema/DatabaseSchema.h"
#include "sql-access/SqlConnectionReport.h"
#include "sql-access/SqlDatabaseInfo.h"
#include "sql-access/SqlTarget.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace Tessary::Sql {

// Every database connection of the program is opened through this seam. Each operation blocks its
// (background) thread until done and honours the token.
class ISqlService {
public:
    virtual ~ISqlService() = default;

    // The Azure SQL databases the signed-in account can see; no tenant means its home tenant.
    virtual QList<SqlDatabaseInfo> GetAzureDatabasesAsync(const std::optional<QString>& tenantId,
                                                          Platform::Core::CancellationToken token) = 0;
    // The online user databases of the target's server, by name (read through master).
    virtual QList<QString> GetServerDatabasesAsync(const SqlTarget& target, Platform::Core::CancellationToken token) = 0;
    // Opens the target and reports where and as whom the connection landed.
    virtual SqlConnectionReport TestAsync(const SqlTarget& target, Platform::Core::CancellationToken token) = 0;
    // An open, signed-in connection to the target; the caller owns and closes it.
    virtual std::unique_ptr<Platform::SqlClient::SqlConnection> OpenAsync(const SqlTarget& target,
                                                                          Platform::Core::CancellationToken token) = 0;
    // The whole schema of the target database, over one connection closed before returning.
    virtual Schema::DatabaseSchema ReadSchemaAsync(const SqlTarget& target, Platform::Core::CancellationToken token) = 0;
};

} // namespace Tessary::Sql
