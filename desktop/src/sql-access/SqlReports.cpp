// Text forms of the connection report and the Azure database record.
#include "sql-access/SqlConnectionReport.h"
#include "sql-access/SqlDatabaseInfo.h"

#include "sql-access/Schema/RecordText.h"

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

} // namespace Tessary::Sql
