#pragma once

#include "platform/core/Cancellation.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlTransaction.h" // SqlConnection.h needs it complete
#include "sql-access/Schema/ServerInfo.h"
#include "sql-access/SqlTarget.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace Tessary::Sql {

// The public-cloud host suffix of Azure SQL Database servers, which take no copy-only backup.
inline constexpr char16_t AzureSqlDnsSuffix[] = u".database.windows.net";

// The host suffixes that name an Azure SQL server, public cloud first: the US-government and China
// clouds, then the newer database suffix. Compared ordinally against a lower-cased host.
inline constexpr const char16_t* AzureSqlDnsSuffixes[] = {
    AzureSqlDnsSuffix,
    u".database.usgovcloudapi.net",
    u".database.chinacloudapi.cn",
    u".database.fabric.microsoft.com",
};

class SqlBackup {
public:
    // With server facts: the engine is SQL Server itself (editions 1 to 4). Without: the server's
    // name is not an Azure SQL Database host.
    static bool CanBackUp(const SqlTarget& target, const std::optional<Schema::ServerInfo>& server);

    // A copy-only backup of the database into the server's default backup folder, over a connection
    // the caller opened and keeps. Gives the backup's path, or its file name and where it went when
    // the server names no folder. The name is trimmed, as every other use of it is.
    static QString BackUpAsync(Platform::SqlClient::SqlConnection& connection, const QString& database,
                               const QDateTime& now, Platform::Core::CancellationToken token);

    // "<name with every character but letters, digits, _ and - as _>-<UTC yyyyMMdd-HHmmss>.bak".
    static QString FileName(const QString& database, const QDateTime& now);
    // The file in the folder, joined with the folder's own kind of separator; the bare file
    // without a folder.
    static QString PathIn(const std::optional<QString>& folder, const QString& fileName);
};

} // namespace Tessary::Sql
