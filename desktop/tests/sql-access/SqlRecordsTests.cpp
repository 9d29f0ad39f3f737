#include "sql-access/SqlConnectionReport.h"
#include "sql-access/SqlDatabaseInfo.h"

#include <QSet>
#include <gtest/gtest.h>

using Tessary::Sql::SqlConnectionReport;
using Tessary::Sql::SqlDatabaseInfo;

TEST(SqlRecords, ConnectionReportEqualityHashAndText)
{
    const SqlConnectionReport a{QStringLiteral("srv"), QStringLiteral("Shop"), QStringLiteral("sa"),
                                QStringLiteral("16.0.4135.4"), QStringLiteral("Developer Edition (64-bit)")};
    SqlConnectionReport b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ((QSet<SqlConnectionReport>{a, b}).size(), 1);
    b.Database = QStringLiteral("shop");
    EXPECT_NE(a, b) << "texts compare ordinally";
    EXPECT_EQ((QSet<SqlConnectionReport>{a, b}).size(), 2);
    EXPECT_EQ(a.ToString(), QStringLiteral("SqlConnectionReport { Server = srv, Database = Shop, Login = sa, "
                                           "ProductVersion = 16.0.4135.4, Edition = Developer Edition (64-bit) }"));
}

TEST(SqlRecords, DatabaseInfoEqualityHashAndText)
{
    const SqlDatabaseInfo a{QStringLiteral("s1.database.windows.net"), QStringLiteral("s1"), QStringLiteral("Sales"),
                            QStringLiteral("westeurope"), QStringLiteral("rg"), QStringLiteral("sub"),
                            QStringLiteral("Prod"), QStringLiteral("tenant"), QStringLiteral("S0"), QStringLiteral("/id")};
    SqlDatabaseInfo b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ((QSet<SqlDatabaseInfo>{a, b}).size(), 1);
    b.ResourceId = QStringLiteral("/ID");
    EXPECT_NE(a, b);
    EXPECT_EQ((QSet<SqlDatabaseInfo>{a, b}).size(), 2);
    EXPECT_EQ(a.ToString(),
              QStringLiteral("SqlDatabaseInfo { Server = s1.database.windows.net, ServerName = s1, Database = Sales, "
                             "Location = westeurope, ResourceGroup = rg, SubscriptionId = sub, SubscriptionName = Prod, "
                             "TenantId = tenant, ServiceObjective = S0, ResourceId = /id }"));
}
