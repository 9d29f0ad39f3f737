#include "support/secrets/FakeSecretStore.h"

#include "sql-access/SqlService.h"
#include "support/tds/TdsTestServer.h"

#include <gtest/gtest.h>

// The connection test and the database listing read their answers to the end, so closing their
// readers sends the server nothing more: no ATTENTION, no wait for its acknowledgement.
using namespace Tessary::Sql;
using namespace Tessary::Tests::Tds;

namespace {

const char* const TestQuery = "SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)), CAST(SERVERPROPERTY('Edition') "
                              "AS nvarchar(128)), SUSER_SNAME(), DB_NAME()";
const char* const ListQuery = "SELECT name FROM sys.databases WHERE database_id > 4 AND state = 0 AND name NOT IN "
                              "(N'master', N'tempdb', N'model', N'msdb') ORDER BY name";

} // namespace

TEST(SqlServiceResponseEndTest, TheTestAndTheListingSendNoAttention)
{
    ServerOptions options;
    options.encryption = Encryption::Required;
    TdsTestServer server(options);
    const std::vector<Column> texts = {Column::NVarChar(QStringLiteral("v"), 128).Nullable(),
                                       Column::NVarChar(QStringLiteral("e"), 128).Nullable(),
                                       Column::NVarChar(QStringLiteral("l"), 128).Nullable(),
                                       Column::NVarChar(QStringLiteral("d"), 128).Nullable()};
    server.On(QString::fromLatin1(TestQuery), Response().ResultSet(texts, {{"16.0", "Developer", "tester", "Shop"}}));
    server.On(QString::fromLatin1(ListQuery),
              Response().ResultSet({Column::NVarChar(QStringLiteral("name"), 128)}, {{"Archive"}, {"Shop"}}));
    SqlPasswords passwords{std::make_shared<FakeSecretStore>()};
    const SqlTarget target{QStringLiteral("127.0.0.1,%1").arg(server.Port()), QStringLiteral("Shop"), SqlSignIn::SqlLogin, true,
                           QStringLiteral("tester")};
    passwords.Set(target.Server, *target.UserName, QStringLiteral("Pa55word!"), false);
    SqlService service(nullptr, &passwords);

    EXPECT_EQ(service.TestAsync(target, {}).Login, QStringLiteral("tester"));
    EXPECT_EQ(service.GetServerDatabasesAsync(target, {}), (QList<QString>{QStringLiteral("Archive"), QStringLiteral("Shop")}));
    int attentions = 0, batches = 0;
    for (const Request& request : server.Requests()) {
        attentions += request.kind == Request::Kind::Attention;
        batches += request.kind == Request::Kind::Batch;
    }
    EXPECT_EQ(attentions, 0);
    EXPECT_EQ(batches, 4) << "each connection's session options and its one query";
}
