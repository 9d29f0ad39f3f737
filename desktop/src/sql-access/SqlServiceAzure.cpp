// SqlService: the Azure SQL databases the signed-in account can see, through Resource Graph.
#include "sql-access/SqlService.h"

#include "platform/core/JsonValue.h"
#include "platform/core/OrdinalText.h"
#include "sql-access/SqlBackup.h"

#include "foundation/Resources/IResourceGraphService.h"
#include "foundation/Resources/ResourceGraphService.h"

namespace Tessary::Sql {

using namespace Platform::Core;

std::shared_ptr<Core::Resources::IResourceGraphService> SqlService::ResourceGraph()
{
    // An object shared between threads makes its client once.
    const std::lock_guard guard(m_resourceGraphLock);
    if (!m_resourceGraph) {
        Credential credential = GetCredential();
        if (m_resourceGraphFactory)
            m_resourceGraph = m_resourceGraphFactory(std::move(credential));
        else
            m_resourceGraph = std::make_shared<Core::Resources::ResourceGraphService>(std::move(credential));
    }
    return m_resourceGraph;
}

QList<SqlDatabaseInfo> SqlService::GetAzureDatabasesAsync(const std::optional<QString>& tenantId, CancellationToken token)
{
    const auto graph = ResourceGraph();
    QList<SqlDatabaseInfo> databases;
    for (const JsonValue& row : graph->QueryAsync(AzureDatabasesQuery(), tenantId, token)) {
        const QString id = GetText(row, QStringLiteral("id"));
        QString serverName = GetText(row, QStringLiteral("serverName"));
        if (serverName.isEmpty())
            serverName = ServerNameFromId(id);
        QString host = GetText(row, QStringLiteral("serverHost"));
        if (serverName.isEmpty() && host.isEmpty())
            continue;
        if (host.isEmpty())
            host = serverName + QString::fromUtf16(AzureSqlDnsSuffix);
        databases.append(SqlDatabaseInfo{host, serverName, GetText(row, QStringLiteral("name")),
                                         GetText(row, QStringLiteral("location")),
                                         GetText(row, QStringLiteral("resourceGroup")),
                                         GetText(row, QStringLiteral("subscriptionId")),
                                         GetText(row, QStringLiteral("subscriptionName")),
                                         GetText(row, QStringLiteral("tenantId")),
                                         GetText(row, QStringLiteral("serviceObjective")), id});
    }
    return databases;
}


} // namespace Tessary::Sql
