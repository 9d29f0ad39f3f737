#include "SchemaReaderFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/sqlclient/SqlException.h"
#include "sql-access/Schema/CatalogBatches.h"
#include "sql-access/Schema/SchemaReader.h"
#include "sql-access/SqlService.h"
#include "support/tds/TdsTestServer.h"

#include <gtest/gtest.h>
#include <thread>

using namespace Tessary::Platform::Core;
using namespace Tessary::Sql;
using namespace Tessary::Sql::Schema;
using namespace Tessary::Tests::Tds;
using Tessary::Platform::SqlClient::SqlException;

TEST_F(SchemaReaderTest, AnEmptyDatabaseHasEmptyListsNeverNone)
{
    CatalogFixture::CatalogSets sets;
    const CatalogFixture::CatalogSets shop = CatalogFixture::Shop();
    for (const int keep : {0, 1, 2, 18})
        sets.Rows[keep] = shop.Rows[keep];
    ServeCatalog(sets);
    const DatabaseSchema schema = Read();
    EXPECT_EQ(schema.Schemas.size(), 2);
    EXPECT_EQ(schema.Principals.size(), 3);
    EXPECT_TRUE(schema.Principals[0].MemberOf.isEmpty());
    EXPECT_EQ(schema.Properties.Files.size(), 2);
    EXPECT_TRUE(schema.Tables.isEmpty());
    EXPECT_TRUE(schema.Views.isEmpty());
    EXPECT_TRUE(schema.Routines.isEmpty());
    EXPECT_TRUE(schema.Triggers.isEmpty());
    EXPECT_TRUE(schema.Permissions.isEmpty());
    EXPECT_TRUE(schema.Dependencies.isEmpty());
}

TEST_F(SchemaReaderTest, FewerResultSetsFailTheRead)
{
    ServeCatalog(CatalogFixture::Shop(), 23);
    try {
        Read();
        FAIL() << "no failure";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The catalog query returned fewer result sets than expected."));
    }
}

TEST_F(SchemaReaderTest, NoDatabaseRowFailsTheBuild)
{
    CatalogFixture::CatalogSets sets = CatalogFixture::Shop();
    sets.Rows[0].clear();
    ServeCatalog(sets);
    try {
        Read();
        FAIL() << "no failure";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The catalog query did not return the database."));
    }
}

TEST_F(SchemaReaderTest, ServerFactsThatCannotBeReadLeaveServerInfoNone)
{
    ServeCatalog(CatalogFixture::Shop());
    // No row: the second result set is not asked for.
    server->On(CatalogBatches::ServerBatch(),
               Response().ResultSet({Column::NVarChar(QStringLiteral("name"), 256).Nullable()}, {}));
    EXPECT_FALSE(Read().ServerInfo);

    // A SQL Server error ends the server batch, not the read.
    server->On(CatalogBatches::ServerBatch(), Response().Error(297, QStringLiteral("The user does not have permission.")));
    const DatabaseSchema schema = Read();
    EXPECT_FALSE(schema.ServerInfo);
    EXPECT_EQ(schema.Tables.size(), 7);

    // Only one result set: the "fewer result sets" failure is absorbed too.
    server->On(CatalogBatches::ServerBatch(),
               Response().ResultSet({Column::NVarChar(QStringLiteral("name"), 256).Nullable(), Column::NVarChar(QStringLiteral("v"), 128).Nullable(),
                                     Column::NVarChar(QStringLiteral("l"), 128).Nullable(), Column::NVarChar(QStringLiteral("u"), 128).Nullable(),
                                     Column::NVarChar(QStringLiteral("e"), 128).Nullable(), Column::Int(QStringLiteral("ee")).Nullable(),
                                     Column::NVarChar(QStringLiteral("c"), 128).Nullable()},
                                    {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}}));
    EXPECT_FALSE(Read().ServerInfo);
}

TEST_F(SchemaReaderTest, NullServerFactsTakeTheirDefaults)
{
    ServeCatalog(CatalogFixture::Shop());
    server->On(CatalogBatches::ServerBatch(),
               Response()
                   .ResultSet({Column::NVarChar(QStringLiteral("name"), 256).Nullable(), Column::NVarChar(QStringLiteral("v"), 128).Nullable(),
                               Column::NVarChar(QStringLiteral("l"), 128).Nullable(), Column::NVarChar(QStringLiteral("u"), 128).Nullable(),
                               Column::NVarChar(QStringLiteral("e"), 128).Nullable(), Column::Int(QStringLiteral("ee")).Nullable(),
                               Column::NVarChar(QStringLiteral("c"), 128).Nullable()},
                              {{nullptr, nullptr, nullptr, nullptr, nullptr, 5, nullptr}})
                   .ResultSet({Column::NVarChar(QStringLiteral("name"), 128), Column::NVarChar(QStringLiteral("value"), 100).Nullable()}, {}));
    const DatabaseSchema schema = Read();
    ASSERT_TRUE(schema.ServerInfo);
    EXPECT_EQ(schema.ServerInfo->Name, Target().Server) << "a NULL name is the connection's data source";
    EXPECT_EQ(schema.ServerInfo->ProductVersion, QString());
    EXPECT_EQ(schema.ServerInfo->Product(), QStringLiteral("Azure SQL Database"));
    EXPECT_TRUE(schema.ServerInfo->Settings.isEmpty());
}

TEST_F(SchemaReaderTest, CatalogErrorsAndCancellationPropagate)
{
    server->On(CatalogBatches::CatalogBatch(), Response().Error(208, QStringLiteral("Invalid object name 'sys.masked_columns'.")));
    try {
        Read();
        FAIL() << "no failure";
    } catch (const SqlException& e) {
        EXPECT_EQ(e.Number(), 208);
    }

    CancellationTokenSource cancel;
    server->On(CatalogBatches::CatalogBatch(), CatalogFixture::CatalogBatch(CatalogFixture::Shop(), 24, 3000));
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel.request_stop();
    });
    EXPECT_THROW(Read(cancel.get_token()), OperationCanceledException);
    canceller.join();
}

TEST_F(SchemaReaderTest, ARequiredColumnThatIsNullFailsTheRead)
{
    CatalogFixture::CatalogSets sets = CatalogFixture::Shop();
    sets.Rows[15][0][4] = nullptr; // the base type name of an alias type
    ServeCatalog(sets);
    EXPECT_THROW(Read(), Tessary::Platform::SqlClient::SqlNullValueException);
}
