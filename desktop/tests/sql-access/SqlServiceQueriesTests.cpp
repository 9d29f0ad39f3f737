#include "support/secrets/FakeSecretStore.h"

#include "platform/sqlclient/SqlException.h"
#include "sql-access/SqlBackup.h"
#include "sql-access/SqlService.h"
#include "support/tds/TdsTestServer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Tessary::Sql;
using namespace Tessary::Tests::Tds;
using Tessary::Platform::SqlClient::SqlException;

namespace {

const char* const TestQuery = "SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)), CAST(SERVERPROPERTY('Edition') "
                              "AS nvarchar(128)), SUSER_SNAME(), DB_NAME()";
const char* const ListQuery = "SELECT name FROM sys.databases WHERE database_id > 4 AND state = 0 AND name NOT IN "
                              "(N'master', N'tempdb', N'model', N'msdb') ORDER BY name";
const char* const FolderQuery = "SELECT CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS nvarchar(4000));";

std::vector<Column> TestColumns()
{
    return {Column::NVarChar(QStringLiteral("v"), 128).Nullable(), Column::NVarChar(QStringLiteral("e"), 128).Nullable(),
            Column::NVarChar(QStringLiteral("l"), 128).Nullable(), Column::NVarChar(QStringLiteral("d"), 128).Nullable()};
}

struct SqlServiceQueriesTest : ::testing::Test {
    SqlServiceQueriesTest()
    {
        ServerOptions options;
        options.encryption = Encryption::Required;
        server = std::make_unique<TdsTestServer>(options);
        passwords.Set(Target().Server, *Target().UserName, QStringLiteral("Pa55word!"), false);
    }

    SqlTarget Target(const QString& database = QStringLiteral("Shop")) const
    {
        return SqlTarget{QStringLiteral("127.0.0.1,%1").arg(server ? server->Port() : 0), database, SqlSignIn::SqlLogin,
                         true, QStringLiteral("tester")};
    }

    // What the server received, the client's own session SETs aside.
    QList<Request> Batches() const
    {
        QList<Request> batches;
        for (const Request& request : server->Requests())
            if (request.kind != Request::Kind::Attention && !request.text.startsWith(QLatin1String("SET ")))
                batches.append(request);
        return batches;
    }

    std::unique_ptr<TdsTestServer> server;
    SqlPasswords passwords{std::make_shared<FakeSecretStore>()};
};

} // namespace

TEST_F(SqlServiceQueriesTest, TestReportsWhereAndAsWhomTheConnectionLanded)
{
    server->On(QString::fromLatin1(TestQuery),
               Response().ResultSet(TestColumns(), {{"16.0.4135.4", "Developer Edition (64-bit)", "tester", "ShopCopy"}}));
    SqlService service(nullptr, &passwords);
    const SqlTarget target = Target();
    EXPECT_EQ(service.TestAsync(target, {}),
              (SqlConnectionReport{target.Server, QStringLiteral("ShopCopy"), QStringLiteral("tester"),
                                   QStringLiteral("16.0.4135.4"), QStringLiteral("Developer Edition (64-bit)")}));

    server->On(QString::fromLatin1(TestQuery), Response().ResultSet(TestColumns(), {{nullptr, nullptr, nullptr, nullptr}}));
    EXPECT_EQ(service.TestAsync(target, {}), (SqlConnectionReport{target.Server, QStringLiteral("Shop"), {}, {}, {}}))
        << "NULLs become empty texts, and the target's database stands in for none";
}

TEST_F(SqlServiceQueriesTest, ServerListingGoesThroughMaster)
{
    server->On(QString::fromLatin1(ListQuery),
               Response().ResultSet({Column::NVarChar(QStringLiteral("name"), 128)}, {{"Archive"}, {"Shop"}, {"z"}}));
    SqlService service(nullptr, &passwords);
    EXPECT_EQ(service.GetServerDatabasesAsync(Target(QStringLiteral("   ")), {}),
              (QList<QString>{QStringLiteral("Archive"), QStringLiteral("Shop"), QStringLiteral("z")}))
        << "a blank database still lists: the listing connects to master";
    const auto logins = server->Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].database, QStringLiteral("master"));
    ASSERT_EQ(Batches().size(), 1);
    EXPECT_EQ(Batches()[0].text, QString::fromLatin1(ListQuery));
}

TEST_F(SqlServiceQueriesTest, BackUpNamesTheTrimmedDatabaseAndTheFolderPath)
{
    server->On(QString::fromLatin1(FolderQuery),
               Response().ResultSet({Column::NVarChar(QStringLiteral("p"), 4000).Nullable()}, {{"D:\\Backup\\"}}));
    server->On([](const Request& r) { return r.text.startsWith(QLatin1String("BACKUP DATABASE")); }, Response().Done());
    SqlService service(nullptr, &passwords);
    const auto connection = service.OpenAsync(Target(), {});
    const QDateTime now(QDate(2026, 3, 1), QTime(1, 30, 5), QTimeZone(3600));

    EXPECT_EQ(SqlBackup::BackUpAsync(*connection, QStringLiteral(" Sales]X "), now, {}),
              QStringLiteral("D:\\Backup\\Sales_X-20260301-003005.bak"));
    const QList<Request> batches = Batches();
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].text, QString::fromLatin1(FolderQuery));
    const Request& backup = batches[1];
    EXPECT_EQ(backup.procedure, QStringLiteral("sp_executesql"));
    EXPECT_EQ(backup.text, QStringLiteral("BACKUP DATABASE [Sales]]X] TO DISK = @file WITH COPY_ONLY, INIT, CHECKSUM;"));
    const auto file = std::find_if(backup.parameters.begin(), backup.parameters.end(),
                                   [](const RpcParameter& p) { return p.name == QLatin1String("@file"); });
    ASSERT_NE(file, backup.parameters.end());
    EXPECT_EQ(file->type, TdsType::NVarChar);
    EXPECT_EQ(std::get<QString>(file->value.Get()), QStringLiteral("D:\\Backup\\Sales_X-20260301-003005.bak"));
}

TEST_F(SqlServiceQueriesTest, BackUpWithoutAFolderNamesTheBareFile)
{
    server->On(QString::fromLatin1(FolderQuery),
               Response().ResultSet({Column::NVarChar(QStringLiteral("p"), 4000).Nullable()}, {{nullptr}}));
    server->On([](const Request& r) { return r.text.startsWith(QLatin1String("BACKUP DATABASE")); }, Response().Done());
    SqlService service(nullptr, &passwords);
    const auto connection = service.OpenAsync(Target(), {});
    const QDateTime now(QDate(2026, 3, 1), QTime(1, 30, 5), QTimeZone::utc());
    EXPECT_EQ(SqlBackup::BackUpAsync(*connection, QStringLiteral("Shop"), now, {}),
              QStringLiteral("Shop-20260301-013005.bak, in the server's default backup folder"));
    const Request backup = Batches().last();
    EXPECT_EQ(std::get<QString>(backup.parameters.back().value.Get()), QStringLiteral("Shop-20260301-013005.bak"));
}

TEST_F(SqlServiceQueriesTest, ABackupFailurePropagates)
{
    server->On(QString::fromLatin1(FolderQuery),
               Response().ResultSet({Column::NVarChar(QStringLiteral("p"), 4000).Nullable()}, {{"/var/opt/mssql/data"}}));
    server->On([](const Request& r) { return r.text.startsWith(QLatin1String("BACKUP DATABASE")); },
               Response().Error(3201, QStringLiteral("Cannot open backup device. Operating system error 5.")));
    SqlService service(nullptr, &passwords);
    const auto connection = service.OpenAsync(Target(), {});
    try {
        SqlBackup::BackUpAsync(*connection, QStringLiteral("Shop"), QDateTime::currentDateTimeUtc(), {});
        FAIL() << "no failure";
    } catch (const SqlException& e) {
        EXPECT_EQ(e.Number(), 3201);
    }
}
