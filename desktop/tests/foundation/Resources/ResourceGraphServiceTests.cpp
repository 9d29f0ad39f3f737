#include "foundation/Resources/ResourceGraphService.h"

#include "foundation/Resources/DiagnosticHttp.h"
#include "foundation/Identity/LogCapture.h"
#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "support/http/TestHttpServer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>
#include <mutex>
#include <thread>

using namespace Tessary::Core::Resources;
using namespace Tessary::Platform::Core;
using namespace Tessary::Platform::Http;
using namespace Tessary::Platform::Identity;
using namespace Tessary::Test::Http;
using namespace Tessary::Tests;
using namespace std::chrono_literals;

namespace {

class CountingCredential : public TokenCredential {
public:
    AccessToken GetTokenAsync(const TokenRequestContext& context, CancellationToken) override
    {
        std::lock_guard lock(m_lock);
        Requests.append(context);
        return {QStringLiteral("graph-token-123"), QDateTime::currentDateTimeUtc().addSecs(3600)};
    }
    QList<TokenRequestContext> Requests;

private:
    std::mutex m_lock;
};

QByteArray Rows(int from, int count)
{
    QByteArray rows;
    for (int i = from; i < from + count; ++i)
        rows += (rows.isEmpty() ? "" : ",") + QByteArray("{\"n\":") + QByteArray::number(i) + "}";
    return '[' + rows + ']';
}

class ResourceGraphServiceTest : public ::testing::Test {
protected:
    void Serve(std::function<ServedResponse(const ReceivedRequest&)> handler)
    {
        server = std::make_unique<TestHttpServer>(std::move(handler));
    }
    ResourceGraphService Service()
    {
        return ResourceGraphService(credential, {QUrl(server->BaseUrl() + "/providers/Microsoft.ResourceGraph/resources?api-version=2022-10-01"),
                                                 std::make_shared<HttpClient>(HttpClientOptions{.Version = HttpVersion::Http11})});
    }
    // The failure a query gives, with its status.
    std::pair<QString, std::optional<int>> Failure()
    {
        try {
            Service().QueryAsync("Resources", std::nullopt, {});
        } catch (const HttpRequestException& failure) {
            return {failure.Message(), failure.StatusCode()};
        }
        return {};
    }

    LogCapture log;
    std::shared_ptr<CountingCredential> credential = std::make_shared<CountingCredential>();
    std::unique_ptr<TestHttpServer> server;
};

} // namespace

TEST_F(ResourceGraphServiceTest, FollowsSkipTokensAcrossPagesInOrder)
{
    Serve([](const ReceivedRequest& request) {
        const JsonValue body = JsonReader::Parse(request.Body);
        const JsonValue* token = body.MemberOr("options").Member("$skipToken");
        if (!token)
            return ServedResponse::Json(200, "{\"totalRecords\":2500,\"data\":" + Rows(0, 1000) + ",\"$skipToken\":\"page2\"}");
        if (token->AsString() == "page2")
            return ServedResponse::Json(200, "{\"data\":" + Rows(1000, 1000) + ",\"$skipToken\":\"page3\"}");
        return ServedResponse::Json(200, "{\"data\":" + Rows(2000, 500) + "}");
    });
    const QList<JsonValue> rows = Service().QueryAsync("Resources | project name", QString("tenant-1"), {});

    ASSERT_EQ(rows.size(), 2500);
    for (int i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].MemberOr("n").ToInt64(), i);
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].Body, "{\"query\":\"Resources | project name\",\"options\":{\"$top\":1000,\"resultFormat\":\"objectArray\"}}");
    EXPECT_EQ(requests[1].Body,
              "{\"query\":\"Resources | project name\",\"options\":{\"$skipToken\":\"page2\",\"$top\":1000,\"resultFormat\":\"objectArray\"}}");
    EXPECT_TRUE(requests[2].Body.contains("\"$skipToken\":\"page3\""));
    for (const ReceivedRequest& request : requests) {
        EXPECT_EQ(request.Method, "POST");
        EXPECT_EQ(request.Target, "/providers/Microsoft.ResourceGraph/resources?api-version=2022-10-01");
        EXPECT_EQ(request.HeaderValue("Authorization"), QByteArray("Bearer graph-token-123"));
        EXPECT_EQ(request.HeaderValue("Content-Type"), QByteArray("application/json; charset=utf-8"));
    }
    ASSERT_EQ(credential->Requests.size(), 1);
    EXPECT_EQ(credential->Requests[0].Scopes, QStringList{"https://management.azure.com/.default"});
    EXPECT_EQ(credential->Requests[0].TenantId, QString("tenant-1"));

    const QStringList lines = log.Messages("Azure");
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression line("^POST 127\\.0\\.0\\.1/providers/Microsoft\\.ResourceGraph/resources 200 in \\d+ ms$");
    EXPECT_TRUE(line.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_FALSE(log.All().contains("graph-token-123"));
    EXPECT_FALSE(log.All().contains("project name"));
}

TEST_F(ResourceGraphServiceTest, AnEmptySkipTokenOrNoDataEndsThePaging)
{
    Serve([](const ReceivedRequest&) { return ServedResponse::Json(200, "{\"data\":[{\"a\":1}],\"$skipToken\":\"\"}"); });
    EXPECT_EQ(Service().QueryAsync("q", std::nullopt, {}).size(), 1);
    EXPECT_EQ(server->Requests().size(), 1);

    Serve([](const ReceivedRequest&) { return ServedResponse::Json(200, "{\"count\":0}"); });
    EXPECT_TRUE(Service().QueryAsync("q", std::nullopt, {}).isEmpty());
    EXPECT_FALSE(credential->Requests.last().TenantId.has_value());
}

TEST_F(ResourceGraphServiceTest, ErrorRepliesCarryTheStatusAndTheDetail)
{
    const struct {
        const char* name;
        int status;
        QByteArray reason;
        QByteArray body;
        QString message;
    } cases[] = {
        {"error object", 403, "Forbidden", "{\"error\":{\"code\":\"AuthorizationFailed\",\"message\":\"No access.\"}}",
         "Resource Graph query failed (403): AuthorizationFailed: No access."},
        {"no code", 400, "Bad Request", "{\"error\":{\"message\":\"Bad query.\"}}", "Resource Graph query failed (400): : Bad query."},
        {"html with reason", 502, "Bad Gateway", "<html>proxy</html>", "Resource Graph query failed (502): Bad Gateway"},
        {"html without reason", 502, "", "<html>proxy</html>", "Resource Graph query failed (502): Unknown error"},
        {"no error member", 500, "Internal Server Error", "{\"oops\":1}", "Resource Graph query failed (500): Internal Server Error"},
        {"code not text", 409, "Conflict", "{\"error\":{\"code\":7,\"message\":\"m\"}}", "Resource Graph query failed (409): Conflict"},
        {"error not object", 429, "Too Many Requests", "{\"error\":\"slow down\"}", "Resource Graph query failed (429): Too Many Requests"},
    };
    for (const auto& c : cases) {
        Serve([&](const ReceivedRequest&) { return ServedResponse::Json(c.status, c.body, c.reason); });
        const auto [message, status] = Failure();
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
}

TEST_F(ResourceGraphServiceTest, AFailedLaterPageGivesNoRows)
{
    Serve([](const ReceivedRequest& request) {
        if (!request.Body.contains("$skipToken"))
            return ServedResponse::Json(200, "{\"data\":[{}],\"$skipToken\":\"next\"}");
        return ServedResponse::Json(503, "", "Service Unavailable");
    });
    EXPECT_EQ(Failure().second, 503);
}

TEST_F(ResourceGraphServiceTest, NullAndNonJsonRepliesFail)
{
    Serve([](const ReceivedRequest&) { return ServedResponse::Json(200, "null"); });
    try {
        Service().QueryAsync("q", std::nullopt, {});
        FAIL() << "no failure";
    } catch (const InvalidOperationException& failure) {
        EXPECT_EQ(failure.Message(), "Resource Graph returned an empty response.");
    }
    Serve([](const ReceivedRequest&) { return ServedResponse::Json(200, "<html/>"); });
    EXPECT_THROW(Service().QueryAsync("q", std::nullopt, {}), JsonException);
}

TEST_F(ResourceGraphServiceTest, CancellationWritesNoLineButANetworkFailureDoes)
{
    Serve([](const ReceivedRequest&) {
        ServedResponse response;
        response.Hang = true;
        return response;
    });
    CancellationTokenSource source;
    std::thread canceller([&] {
        std::this_thread::sleep_for(150ms);
        source.request_stop();
    });
    EXPECT_THROW(Service().QueryAsync("q", std::nullopt, source.get_token()), OperationCanceledException);
    canceller.join();
    EXPECT_TRUE(log.Messages("Azure").isEmpty());

    ResourceGraphService refused = Service();
    server.reset();
    EXPECT_THROW(refused.QueryAsync("q", std::nullopt, {}), HttpRequestException);
    const QStringList lines = log.Messages("Azure");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(QRegularExpression("^POST 127\\.0\\.0\\.1/providers/Microsoft\\.ResourceGraph/resources after \\d+ ms failed: ")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
}

TEST_F(ResourceGraphServiceTest, AClientTimeOutIsLoggedAndPassedOn)
{
    Serve([](const ReceivedRequest&) {
        ServedResponse response;
        response.Hang = true;
        return response;
    });
    ResourceGraphService impatient(
        credential, {QUrl(server->BaseUrl() + "/providers/Microsoft.ResourceGraph/resources?api-version=2022-10-01"),
                     std::make_shared<HttpClient>(HttpClientOptions{.Timeout = 200ms, .Version = HttpVersion::Http11})});
    EXPECT_THROW(impatient.QueryAsync("q", std::nullopt, {}), TimeoutException);
    const QStringList lines = log.Messages("Azure");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(QRegularExpression("^POST 127\\.0\\.0\\.1/providers/Microsoft\\.ResourceGraph/resources after \\d+ ms failed: ")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
}

TEST(DiagnosticHttp, PlaceIsHostAndPathOnly)
{
    EXPECT_EQ(DiagnosticHttp::Place(QUrl("https://management.azure.com:443/providers/x?api-version=1#frag")),
              "management.azure.com/providers/x");
    EXPECT_EQ(DiagnosticHttp::Place(QUrl("https://api.anthropic.com/v1/messages")), "api.anthropic.com/v1/messages");
    EXPECT_EQ(DiagnosticHttp::Place(QUrl("v1/chat/completions?key=secret")), "v1/chat/completions");
    EXPECT_EQ(DiagnosticHttp::Place(QUrl("https://example.com?x=1")), "example.com/");
    EXPECT_EQ(DiagnosticHttp::Place(QUrl("http://[::1]:8080/v1/models")), "[::1]/v1/models");
}

TEST(ResourceGraphServiceOverHttps, QueriesThroughAVerifiedTlsConnection)
{
    LogCapture log;
    TestHttpServer server([](const ReceivedRequest&) { return ServedResponse::Json(200, "{\"data\":[{\"name\":\"db1\"}]}"); },
                          TestHttpServer::Tls::On);
    auto credential = std::make_shared<CountingCredential>();
    const QUrl address(server.BaseUrl() + "/providers/Microsoft.ResourceGraph/resources?api-version=2022-10-01");

    ResourceGraphService trusting(credential, {address, std::make_shared<HttpClient>(HttpClientOptions{
                                                            .Version = HttpVersion::Http11, .CaFile = server.CaFile()})});
    const QList<JsonValue> rows = trusting.QueryAsync("Resources", std::nullopt, {});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].MemberOr("name").AsString(), "db1");

    // Without the test CA the certificate is refused, the request never arrives, and the log says so.
    ResourceGraphService strict(credential, {address, std::make_shared<HttpClient>()});
    EXPECT_THROW(strict.QueryAsync("Resources", std::nullopt, {}), HttpRequestException);
    EXPECT_EQ(server.Requests().size(), 1);
    ASSERT_EQ(log.Messages("Azure").size(), 2);
    EXPECT_TRUE(log.Messages("Azure")[1].contains(" failed: ")) << log.Messages("Azure")[1].toStdString();
}
