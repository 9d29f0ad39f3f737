#include "platform/http/HttpClient.h"

#include "platform/http/HttpResponseTooLargeException.h"

#include "support/http/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace Tessary::Platform::Core;
using namespace Tessary::Platform::Http;
using namespace Tessary::Test::Http;
using namespace std::chrono_literals;

namespace {

ServedResponse Ok(const ReceivedRequest&)
{
    return ServedResponse::Json(200, "{\"ok\":true}");
}

QUrl At(const TestHttpServer& server, const QString& path)
{
    return QUrl(server.BaseUrl() + path);
}

template <class Work>
std::chrono::milliseconds Timed(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

TEST(HttpClient, PostSendsExactlyTheCallersHeadersInOrderAndTheBody)
{
    TestHttpServer server(Ok);
    HttpClient client;
    HttpRequest request = HttpRequest::Post(At(server, "/path?x=1"), "{\"query\":\"a\"}", "application/json");
    request.Headers.append(HttpHeader{"Authorization", "Bearer abc"});
    request.Headers.append(HttpHeader{"X-Second", "2"});

    const HttpResponse response = client.SendAsync(request);

    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(response.ReasonPhrase, "OK");
    EXPECT_EQ(response.Body, "{\"ok\":true}");
    EXPECT_EQ(response.Header("content-type"), QByteArray("application/json; charset=utf-8"));
    ASSERT_EQ(server.Requests().size(), 1);
    const ReceivedRequest received = server.Requests().first();
    EXPECT_EQ(received.Method, "POST");
    EXPECT_EQ(received.Target, "/path?x=1");
    EXPECT_EQ(received.Body, "{\"query\":\"a\"}");
    QList<QByteArray> names;
    for (const Header& header : received.Headers)
        names.append(header.first);
    // Host and Content-Length are HTTP's own; nothing else may be added (no Accept, Expect, User-Agent).
    EXPECT_EQ(names, (QList<QByteArray>{"Host", "Content-Type", "Authorization", "X-Second", "Content-Length"}));
}

TEST(HttpClient, LargeBodiesGoOutWholeWithoutExpectContinue)
{
    TestHttpServer server(Ok);
    HttpClient client;
    const QByteArray body(3 * 1024 * 1024, 'x');
    client.SendAsync(HttpRequest::Post(At(server, "/big"), body, "text/plain"));
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(server.Requests().first().Body, body);
    EXPECT_FALSE(server.Requests().first().HeaderValue("Expect").has_value());
}

TEST(HttpClient, GetWithoutHeadersSendsOnlyHost)
{
    TestHttpServer server(Ok);
    HttpClient client;
    client.SendAsync(HttpRequest::Get(At(server, "/")));
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(server.Requests().first().Method, "GET");
    ASSERT_EQ(server.Requests().first().Headers.size(), 1);
    EXPECT_EQ(server.Requests().first().Headers.first().first, "Host");
}

TEST(HttpClient, ReasonPhraseIsTheStatusLinesOwnOrEmpty)
{
    const struct {
        QByteArray reason;
        QString expected;
    } cases[] = {{"Bad Gateway", "Bad Gateway"}, {"", ""}, {"Not  Quite Right", "Not  Quite Right"}};
    for (const auto& c : cases) {
        TestHttpServer server([&](const ReceivedRequest&) { return ServedResponse::Json(502, "<html/>", c.reason); });
        HttpClient client({.Version = HttpVersion::Http11});
        const HttpResponse response = client.SendAsync(HttpRequest::Get(At(server, "/")));
        EXPECT_EQ(response.StatusCode, 502);
        EXPECT_EQ(response.ReasonPhrase, c.expected);
        EXPECT_FALSE(response.IsSuccessStatusCode());
    }
}

TEST(HttpClient, ABodyPastTheLimitIsRefusedAndAnErrorBodyIsCut)
{
    constexpr qint64 limit = 64 * 1024;
    struct Case {
        const char* name;
        int status;
        qsizetype size;
        bool chunked;
        bool refused;
        qsizetype kept;
        bool cut;
    } cases[] = {
        {"a success at the limit", 200, limit, false, false, limit, false},
        {"a success past it", 200, limit + 1, false, true, 0, false},
        {"a success past it without a length", 200, 4 * limit, true, true, 0, false},
        {"a short error", 500, 100, false, false, 100, false},
        {"a long error", 500, 3 * limit, false, false, 1024, true},
        {"a long error without a length", 404, 3 * limit, true, false, 1024, true},
    };
    for (const Case& c : cases) {
        const QByteArray body(c.size, 'x');
        TestHttpServer server([&](const ReceivedRequest&) {
            ServedResponse response = ServedResponse::Json(c.status, c.chunked ? QByteArray() : body);
            if (c.chunked)
                for (qsizetype at = 0; at < body.size(); at += 16 * 1024)
                    response.Chunks.append(body.mid(at, 16 * 1024));
            return response;
        });
        HttpClient client({.MaxBodyBytes = limit, .MaxErrorBodyBytes = 1024});
        try {
            const HttpResponse response = client.SendAsync(HttpRequest::Get(At(server, "/")));
            EXPECT_FALSE(c.refused) << c.name;
            EXPECT_EQ(response.StatusCode, c.status) << c.name;
            EXPECT_EQ(response.Body.size(), c.kept) << c.name;
            EXPECT_EQ(response.BodyCut, c.cut) << c.name;
        } catch (const HttpResponseTooLargeException& failure) {
            EXPECT_TRUE(c.refused) << c.name;
            EXPECT_EQ(failure.StatusCode(), c.status) << c.name;
            EXPECT_EQ(failure.Limit(), limit) << c.name;
            EXPECT_EQ(failure.Message(), "The response from 127.0.0.1 is larger than 65536 bytes, so it was not read.");
        }
    }
    EXPECT_EQ(HttpClientOptions().MaxBodyBytes, 32 * 1024 * 1024);
}

TEST(HttpClient, RedirectsAreReturnedNotFollowed)
{
    TestHttpServer server([](const ReceivedRequest& r) {
        return r.Path() == "/start" ? ServedResponse::Redirect("/elsewhere") : Ok(r);
    });
    HttpClient client;
    const HttpResponse response = client.SendAsync(HttpRequest::Get(At(server, "/start")));
    EXPECT_EQ(response.StatusCode, 302);
    EXPECT_EQ(response.Header("Location"), QByteArray("/elsewhere"));
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST(HttpClient, ReusesTheConnectionForTheNextRequest)
{
    TestHttpServer server(Ok);
    HttpClient client;
    client.SendAsync(HttpRequest::Get(At(server, "/a")));
    client.SendAsync(HttpRequest::Get(At(server, "/b")));
    EXPECT_EQ(server.Requests().size(), 2);
    EXPECT_EQ(server.Connections(), 1);
}

TEST(HttpClient, HttpsTrustsOnlyTheGivenCaFile)
{
    TestHttpServer server(Ok, TestHttpServer::Tls::On);

    HttpClient trusting({.CaFile = server.CaFile()});
    EXPECT_EQ(trusting.SendAsync(HttpRequest::Get(At(server, "/"))).StatusCode, 200);

    HttpClient system;
    try {
        system.SendAsync(HttpRequest::Get(At(server, "/")));
        FAIL() << "an unknown certificate was accepted";
    } catch (const HttpRequestException& failure) {
        EXPECT_FALSE(failure.StatusCode().has_value());
        ASSERT_TRUE(failure.Inner());
        EXPECT_THROW(std::rethrow_exception(failure.Inner()), TlsAuthenticationException);
    }
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST(HttpClient, TimeOutIsItsOwnFailure)
{
    TestHttpServer server([](const ReceivedRequest&) {
        ServedResponse response;
        response.Hang = true;
        return response;
    });
    HttpClient client({.Timeout = 300ms});
    const auto elapsed = Timed([&] { EXPECT_THROW(client.SendAsync(HttpRequest::Get(At(server, "/"))), TimeoutException); });
    EXPECT_GE(elapsed, 250ms);
    EXPECT_LT(elapsed, 5s);
}

TEST(HttpClient, CallersCancellationWakesTheWaitAtOnce)
{
    TestHttpServer server([](const ReceivedRequest&) {
        ServedResponse response;
        response.Hang = true;
        return response;
    });
    HttpClient client;
    CancellationTokenSource source;
    std::thread canceller([&] {
        std::this_thread::sleep_for(200ms);
        source.request_stop();
    });
    const auto elapsed = Timed([&] {
        EXPECT_THROW(client.SendAsync(HttpRequest::Get(At(server, "/")), source.get_token()), OperationCanceledException);
    });
    canceller.join();
    // libcurl's own progress tick is a second; the wake-up must not wait for it.
    EXPECT_LT(elapsed, 900ms);
}

TEST(HttpClient, AlreadyCancelledSendsNothing)
{
    TestHttpServer server(Ok);
    HttpClient client;
    CancellationTokenSource source;
    source.request_stop();
    EXPECT_THROW(client.SendAsync(HttpRequest::Get(At(server, "/")), source.get_token()), OperationCanceledException);
    EXPECT_EQ(server.Connections(), 0);
}

TEST(HttpClient, RefusedConnectionIsANetworkFailureWithoutStatus)
{
    QUrl closed;
    {
        TestHttpServer gone(Ok);
        closed = At(gone, "/");
    }
    HttpClient client;
    try {
        client.SendAsync(HttpRequest::Get(closed));
        FAIL() << "no failure";
    } catch (const TimeoutException&) {
        FAIL() << "a refused connection is not a time-out";
    } catch (const HttpRequestException& failure) {
        EXPECT_FALSE(failure.StatusCode().has_value());
        EXPECT_TRUE(failure.Message().contains("127.0.0.1")) << failure.Message().toStdString();
    }
}

TEST(HttpClient, EnvironmentProxyIsUsedButNeverForLoopback)
{
    TestHttpServer proxy([](const ReceivedRequest&) { return ServedResponse::Json(200, "via proxy"); });
    TestHttpServer direct(Ok);
    ScopedEnv httpProxy("http_proxy", proxy.BaseUrl().toUtf8());
    ScopedEnv noProxy("no_proxy", "");
    HttpClient client;

    EXPECT_EQ(client.SendAsync(HttpRequest::Get(At(direct, "/"))).Body, "{\"ok\":true}");
    EXPECT_EQ(proxy.Requests().size(), 0);

    // A name that no resolver knows: only the proxy can answer it.
    EXPECT_EQ(client.SendAsync(HttpRequest::Get(QUrl("http://rowsmith.invalid/x"))).Body, "via proxy");
    ASSERT_EQ(proxy.Requests().size(), 1);
    EXPECT_EQ(proxy.Requests().first().Target, "http://rowsmith.invalid/x");
}

TEST(HttpClient, RefusesHeadersThatCouldSmuggleLinesAndNonHttpAddresses)
{
    TestHttpServer server(Ok);
    HttpClient client;
    const HttpHeader bad[] = {{"X-Test", "a\r\nInjected: yes"}, {"X Test", "a"}, {"", "a"}, {"X-Test", QByteArray("a\nb")}};
    for (const HttpHeader& header : bad) {
        HttpRequest request = HttpRequest::Get(At(server, "/"));
        request.Headers.append(header);
        EXPECT_THROW(client.SendAsync(request), ArgumentException) << header.Name.toStdString();
    }
    EXPECT_THROW(client.SendAsync(HttpRequest::Get(QUrl("file:///etc/passwd"))), ArgumentException);
    EXPECT_THROW(client.SendAsync(HttpRequest::Get(QUrl("/relative"))), ArgumentException);
    EXPECT_EQ(server.Connections(), 0);
}
