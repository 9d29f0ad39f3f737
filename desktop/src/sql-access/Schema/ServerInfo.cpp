#include "sql-access/Schema/ServerInfo.h"

#include "sql-access/Schema/RecordText.h"

namespace Tessary::Sql::Schema {

QString ServerSetting::ToString() const
{
    return RecordText(u"ServerSetting").Field(u"Name", Name).Field(u"Value", Value).Done();
}

QString ServerInfo::Product() const
{
    switch (EngineEdition) {
    case 5: return QStringLiteral("Azure SQL Database");
    case 6:
    case 11: return QStringLiteral("Azure Synapse Analytics");
    case 8: return QStringLiteral("Azure SQL Managed Instance");
    case 9: return QStringLiteral("Azure SQL Edge");
    default: break;
    }
    const qsizetype dot = ProductVersion.indexOf(QLatin1Char('.'));
    const QStringView major = dot < 0 ? QStringView(ProductVersion) : QStringView(ProductVersion).left(dot);
    if (major == u"17") return QStringLiteral("SQL Server 2025");
    if (major == u"16") return QStringLiteral("SQL Server 2022");
    if (major == u"15") return QStringLiteral("SQL Server 2019");
    if (major == u"14") return QStringLiteral("SQL Server 2017");
    if (major == u"13") return QStringLiteral("SQL Server 2016");
    return QStringLiteral("SQL Server");
}

QString ServerInfo::ToString() const
{
    return RecordText(u"ServerInfo")
        .Field(u"Name", Name).Field(u"ProductVersion", ProductVersion).Field(u"ProductLevel", ProductLevel)
        .Field(u"UpdateLevel", UpdateLevel).Field(u"Edition", Edition).Field(u"EngineEdition", EngineEdition)
        .Field(u"Collation", Collation).List(u"Settings", Settings, u"ServerSetting")
        .Field(u"Product", Product()).Field(u"IsAzureSqlDatabase", IsAzureSqlDatabase())
        .Done();
}

} // namespace Tessary::Sql::Schema
