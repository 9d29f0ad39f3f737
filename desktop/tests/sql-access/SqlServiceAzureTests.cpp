#include "support/secrets/FakeSecretStore.h"

#include "foundation/Resources/ResourceGraphService.h"
#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/http/HttpClient.h"
#include "sql-access/SqlService.h"
#include "support/http/TestHttpServer.h"

#include <gtest/gtest.h>

using namespace Tessary::Core::Resources;
using namespace Tessary::Platform::Core;
using namespace Tessary::Platform::Http;
using namespace Tessary::Platform::Identity;
using namespace Tessary::Sql;
using namespace Tessary::Test::Http;

namespace {

struct GraphCredential : TokenCredential {
    AccessToken GetTokenAsync(const TokenRequestContext&, CancellationToken) override
    {
        return {QStringLiteral("graph-token"), QDateTime::currentDateTimeUtc().addSecs(3600)};
    }
};

struct SqlServiceAzureTest : ::testing::Test {
    SqlService Service(std::shared_ptr<TokenCredential> credential)
    {
        return SqlService(std::move(credential), &passwords, [this](SqlService::Credential c) {
            ++clientsMade;
            return std::make_shared<ResourceGraphService>(
                std::move(c), ResourceGraphEndpoint{QUrl(server.BaseUrl() + QStringLiteral("/graph")),
                                                    std::make_shared<HttpClient>(HttpClientOptions{.Version = HttpVersion::Http11})});
        });
    }

    QByteArray reply;
    TestHttpServer server{[this](const ReceivedRequest&) { return ServedResponse::Json(200, reply); }};
    SqlPasswords passwords{std::make_shared<FakeSecretStore>()};
    int clientsMade = 0;
};

} // namespace

TEST_F(SqlServiceAzureTest, RowsBecomeDatabasesWithHostsCompleted)
{
    reply = R"({"data":[
        {"id":"/subscriptions/s1/resourceGroups/rg/providers/Microsoft.Sql/servers/prod/databases/Sales","name":"Sales",
         "serverName":"prod","serverHost":"prod.database.windows.net","location":"westeurope","resourceGroup":"rg",
         "subscriptionId":"s1","subscriptionName":"Production","tenantId":"t1","serviceObjective":"S2"},
        {"id":"/subscriptions/s1/resourceGroups/rg/providers/Microsoft.Sql/SERVERS/fromid/databases/Hr","name":"Hr",
         "serverName":null,"serverHost":null,"location":"westeurope"},
        {"id":"/subscriptions/s1/resourceGroups/rg/providers/Microsoft.Sql/servers/nohost/databases/Ops","name":"Ops",
         "serverName":"named","serverHost":""},
        {"id":"/subscriptions/s1/providers/Other/things/x","name":"Orphan"},
        {"name":"NoId","serverHost":"custom.example.net","serviceObjective":7}
    ]})";
    SqlService service = Service(std::make_shared<GraphCredential>());
    const QList<SqlDatabaseInfo> databases = service.GetAzureDatabasesAsync(QStringLiteral("t1"), {});

    ASSERT_EQ(databases.size(), 4) << "a row naming neither server nor host is left out";
    EXPECT_EQ(databases[0], (SqlDatabaseInfo{QStringLiteral("prod.database.windows.net"), QStringLiteral("prod"),
                                             QStringLiteral("Sales"), QStringLiteral("westeurope"), QStringLiteral("rg"),
                                             QStringLiteral("s1"), QStringLiteral("Production"), QStringLiteral("t1"),
                                             QStringLiteral("S2"),
                                             QStringLiteral("/subscriptions/s1/resourceGroups/rg/providers/Microsoft.Sql/servers/prod/databases/Sales")}));
    EXPECT_EQ(databases[1].ServerName, QStringLiteral("fromid"));
    EXPECT_EQ(databases[1].Server, QStringLiteral("fromid.database.windows.net"));
    EXPECT_EQ(databases[1].SubscriptionName, QString());
    EXPECT_EQ(databases[2].Server, QStringLiteral("named.database.windows.net"));
    EXPECT_EQ(databases[3].Server, QStringLiteral("custom.example.net"));
    EXPECT_EQ(databases[3].ServerName, QString());
    EXPECT_EQ(databases[3].ServiceObjective, QString()) << "a number is not a text";

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    const JsonValue body = JsonReader::Parse(requests[0].Body);
    EXPECT_EQ(body.MemberOr(QStringLiteral("query")).AsString(), SqlService::AzureDatabasesQuery());

    service.GetAzureDatabasesAsync(std::nullopt, {});
    EXPECT_EQ(clientsMade, 1) << "the Resource Graph client is made once per service";
}

TEST_F(SqlServiceAzureTest, WithoutSignInNothingIsAsked)
{
    SqlService service = Service(nullptr);
    try {
        service.GetAzureDatabasesAsync(std::nullopt, {});
        FAIL() << "no failure";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Sign in to Tessary first. Entra sign-in to SQL and listing Azure databases need it."));
    }
    EXPECT_EQ(clientsMade, 0);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(SqlServiceAzureTest, AFailedQueryPropagates)
{
    TestHttpServer failing([](const ReceivedRequest&) {
        return ServedResponse::Json(403, R"({"error":{"code":"AuthorizationFailed","message":"No access."}})", "Forbidden");
    });
    SqlService service(std::make_shared<GraphCredential>(), &passwords, [&failing](SqlService::Credential c) {
        return std::make_shared<ResourceGraphService>(
            std::move(c), ResourceGraphEndpoint{QUrl(failing.BaseUrl() + QStringLiteral("/graph")),
                                                std::make_shared<HttpClient>(HttpClientOptions{.Version = HttpVersion::Http11})});
    });
    EXPECT_THROW(service.GetAzureDatabasesAsync(std::nullopt, {}), HttpRequestException);
}
