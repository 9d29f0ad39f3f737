// Text forms and hashes of the connection report and the Azure database record.
#include "sql-access/SqlConnectionReport.h"
#include "sql-access/SqlDatabaseInfo.h"

#include "sql-access/Schema/RecordText.h"

#include <QHashFunctions>

namespace Tessary::Sql {

using Schema::RecordText;

QString SqlConnectionReport::ToString() const
{
    return RecordText(u"SqlConnectionReport")
        .Field(u"Server", Server).Field(u"Database", Database).Field(u"Login", Login)
        .Field(u"ProductVersion", ProductVersion).Field(u"Edition", Edition).Done();
}

QString SqlDatabaseInfo::ToString() const
{
    return RecordText(u"SqlDatabaseInfo")
        .Field(u"Server", Server).Field(u"ServerName", ServerName).Field(u"Database", Database)
        .Field(u"Location", Location).Field(u"ResourceGroup", ResourceGroup)
        .Field(u"SubscriptionId", SubscriptionId).Field(u"SubscriptionName", SubscriptionName)
        .Field(u"TenantId", TenantId).Field(u"ServiceObjective", ServiceObjective)
        .Field(u"ResourceId", ResourceId).Done();
}

size_t qHash(const SqlConnectionReport& report, size_t seed) noexcept
{
    return qHashMulti(seed, report.Server, report.Database, report.Login, report.ProductVersion, report.Edition);
}

size_t qHash(const SqlDatabaseInfo& info, size_t seed) noexcept
{
    return qHashMulti(seed, info.Server, info.ServerName, info.Database, info.Location, info.ResourceGroup,
                      info.SubscriptionId, info.SubscriptionName, info.TenantId, info.ServiceObjective,
                      info.ResourceId);
}

} // namespace Tessary::Sql
