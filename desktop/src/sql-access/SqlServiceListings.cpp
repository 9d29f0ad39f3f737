// SqlService: the connection test and the two database listings.
#include "sql-access/SqlService.h"

#include "platform/core/JsonValue.h"
#include "platform/core/OrdinalText.h"
#include "platform/sqlclient/SqlCommand.h"
#include "platform/sqlclient/SqlDataReader.h"


namespace Tessary::Sql {

using namespace Platform::Core;
using namespace Platform::SqlClient;

SqlConnectionReport SqlService::TestAsync(const SqlTarget& target, CancellationToken token)
{
    const std::unique_ptr<SqlConnection> connection = OpenAsync(target, token);
    SqlCommand command(QStringLiteral("SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)), "
                                      "CAST(SERVERPROPERTY('Edition') AS nvarchar(128)), SUSER_SNAME(), DB_NAME()"),
                       connection.get());
    const std::unique_ptr<SqlDataReader> reader = command.ExecuteReaderAsync(token);
    SqlConnectionReport report{target.Server, target.Database, QString(), QString(), QString()};
    if (reader->ReadAsync(token)) {
        const auto text = [&reader](int i) { return reader->IsDBNull(i) ? QString() : reader->GetString(i); };
        report.ProductVersion = text(0);
        report.Edition = text(1);
        report.Login = text(2);
        if (!reader->IsDBNull(3))
            report.Database = reader->GetString(3);
        // Read on to the end of the answer, so that closing the reader needs no ATTENTION.
        while (reader->ReadAsync(token)) {
        }
    }
    return report;
}

QList<QString> SqlService::GetServerDatabasesAsync(const SqlTarget& target, CancellationToken token)
{
    SqlTarget master = target;
    master.Database = QStringLiteral("master");
    const std::unique_ptr<SqlConnection> connection = OpenAsync(master, token);
    SqlCommand command(QStringLiteral("SELECT name FROM sys.databases WHERE database_id > 4 AND state = 0 AND name NOT IN "
                                      "(N'master', N'tempdb', N'model', N'msdb') ORDER BY name"),
                       connection.get());
    const std::unique_ptr<SqlDataReader> reader = command.ExecuteReaderAsync(token);
    QList<QString> names;
    while (reader->ReadAsync(token))
        names.append(reader->GetString(0));
    return names;
}

const QString& SqlService::AzureDatabasesQuery()
{
    static const QString query = QStringLiteral(
        "resources\r\n"
        "| where type =~ \"microsoft.sql/servers/databases\" and name !~ \"master\"\r\n"
        "| extend serverId = tolower(tostring(split(id, \"/databases/\")[0]))\r\n"
        "| join kind=leftouter (resources | where type =~ \"microsoft.sql/servers\" | project serverId = tolower(id), "
        "serverName = name, serverHost = tostring(properties.fullyQualifiedDomainName)) on serverId\r\n"
        "| join kind=leftouter (resourcecontainers | where type =~ \"microsoft.resources/subscriptions\" | project "
        "subscriptionId, subscriptionName = name) on subscriptionId\r\n"
        "| project id, name, serverName, serverHost, location, resourceGroup, subscriptionId, subscriptionName, "
        "tenantId, serviceObjective = tostring(properties.currentServiceObjectiveName)\r\n"
        "| order by serverName asc, name asc");
    return query;
}

QString SqlService::GetText(const JsonValue& row, const QString& propertyName)
{
    const JsonValue* value = row.Member(propertyName);
    return value && value->IsString() ? value->AsString() : QString();
}

QString SqlService::ServerNameFromId(const QString& resourceId)
{
    static const QString marker = QStringLiteral("/SERVERS/");
    const qsizetype at = OrdinalText::ToUpper(resourceId).indexOf(marker);
    if (at < 0)
        return QString();
    return resourceId.mid(at + marker.size()).section(QLatin1Char('/'), 0, 0);
}

} // namespace Tessary::Sql
