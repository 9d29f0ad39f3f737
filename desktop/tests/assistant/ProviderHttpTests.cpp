/*
 * Checks the HTTP helpers behind the chat providers: building JSON, grouping a conversation into
 * turns, and turning a refused request into a sentence for the user. The pure helpers are called
 * directly. SendAsync runs against a local TLS server, so that status, body and key take the whole
 * path from the wire to the exception text. The server has to exist before the client scope, which
 * takes its CA file, and before the request, which takes its base URL.
 */
#include "AssistantTestSupport.h"

#include "assistant/AssistantException.h"
#include "assistant/Providers/ProviderHttp.h"
#include "support/http/TestHttpServer.h"

#include <gtest/gtest.h>

using namespace Tessary::Assistant;
using namespace Tessary::Assistant::Providers;
using namespace Tessary::Tests::Assistant;
using Tessary::Platform::Core::JsonWriter;
using Tessary::Platform::Http::HttpRequest;
using Tessary::Test::Http::ServedResponse;
using Tessary::Test::Http::TestHttpServer;

namespace {

// The array gives WriteJson a place where a value is legal and makes the result a complete
// document, so the expected texts below all carry an outer pair of brackets.
QByteArray Written(const std::optional<QString>& text)
{
    return ProviderHttp::Json([&](JsonWriter& w) {
        w.StartArray();
        ProviderHttp::WriteJson(w, text);
        w.EndArray();
    });
}

// Drops the texts, so that a wrong grouping shows up as a plain list of roles.
QList<AssistantRole> RolesOf(const QList<AssistantMessage>& turn)
{
    QList<AssistantRole> roles;
    for (const AssistantMessage& message : turn)
        roles.append(message.Role);
    return roles;
}

} // namespace

// Only a string at error.message is lifted out. For other bodies the body itself is the message,
// and in both cases the key becomes *** and blanks at the ends go.
TEST(ProviderHttp, ErrorMessageTakesErrorMessageElseTheBodyMaskedScrubbedAndCut)
{
    const QString key = QStringLiteral("sk-live-123");
    const struct {
        const char* name;
        QByteArray body;
        QString key;
        QString expected;
    } cases[] = {
        {"error.message", R"({"error":{"type":"x","message":"  Bad key sk-live-123 given. "}})", key,
         QStringLiteral("Bad key *** given.")},
        {"error is a string", R"({"error":"nope"})", key, QStringLiteral(R"({"error":"nope"})")},
        {"message is a number", R"({"error":{"message":5}})", key, QStringLiteral(R"({"error":{"message":5}})")},
        {"plain text", "  upstream sk-live-123 down\n", key, QStringLiteral("upstream *** down")},
        {"empty key masks nothing but scrubbing applies", "Authorization: Bearer abc.def.ghi", QString(),
         QStringLiteral("Authorization: ***")},
        {"empty body", "", key, QString()},
    };
    // An empty key must not be searched for, as it would match everywhere. The bearer header in
    // that case is hidden by the general scrubbing instead.
    for (const auto& c : cases)
        EXPECT_EQ(ProviderHttp::ErrorMessage(c.body, c.key), c.expected) << c.name;

    // 1000 characters come back as 400 plus three dots, 403 in all, so the dots are not counted in
    // the limit.
    const QString cut = ProviderHttp::ErrorMessage(QByteArray(1000, 'e'), key);
    EXPECT_EQ(cut, QString(400, u'e') + QStringLiteral("..."));
}

TEST(ProviderHttp, WriteJsonWritesTheValueOrAnEmptyObject)
{
    // No text, blank text and broken JSON all give an empty object, so the surrounding document
    // stays valid. Good JSON keeps its number spelling (2.50, 1e3) and its member order (b before
    // a) and loses only the blanks around it.
    EXPECT_EQ(Written(std::nullopt), "[{}]");
    EXPECT_EQ(Written(QStringLiteral("  ")), "[{}]");
    EXPECT_EQ(Written(QStringLiteral("{\"a\":")), "[{}]");
    EXPECT_EQ(Written(QStringLiteral(" [1, 2.50, \"x\"] ")), "[[1,2.50,\"x\"]]");
    EXPECT_EQ(Written(QStringLiteral(R"({"b":1e3,"a":{"c":null}})")), R"([{"b":1e3,"a":{"c":null}}])");
}

TEST(ProviderHttp, TurnsGroupCallsAndResults)
{
    auto message = [](AssistantRole role) { return AssistantMessage{role, QStringLiteral("t")}; };
    using R = AssistantRole;
    // Neighbouring actions form one turn, and so do neighbouring results. The two users at the end
    // stay apart, so equal roles alone do not merge: ten messages become eight turns.
    const QList<AssistantMessage> messages{message(R::User),   message(R::Assistant), message(R::Action),
                                           message(R::Action), message(R::Result),    message(R::Result),
                                           message(R::Action), message(R::Result),    message(R::User),
                                           message(R::User)};
    QList<QList<R>> turns;
    for (const QList<AssistantMessage>& turn : ProviderHttp::Turns(messages))
        turns.append(RolesOf(turn));
    EXPECT_EQ(turns, (QList<QList<R>>{{R::User}, {R::Assistant}, {R::Action, R::Action}, {R::Result, R::Result},
                                      {R::Action}, {R::Result}, {R::User}, {R::User}}));
    EXPECT_TRUE(ProviderHttp::Turns({}).isEmpty());
}

TEST(ProviderHttp, RefusedRequestsBecomeSentences)
{
    const QString key = QStringLiteral("sk-secret-9");
    // 401 and 403 put advice after the provider's own words, 429 leaves those words out, and other
    // codes are quoted by number. With an empty body the sentence ends right after the colon and
    // its blank.
    const struct {
        const char* name;
        int status;
        QByteArray body;
        QString message;
    } cases[] = {
        {"401", 401, R"({"error":{"message":"invalid x-api-key sk-secret-9"}})",
         QStringLiteral("Anthropic refused the key: invalid x-api-key *** Check it, and save it again.")},
        {"403", 403, R"({"error":{"message":"no access"}})",
         QStringLiteral("Anthropic would not allow this with the key: no access Check the key's permissions, and save "
                        "it again if you change them.")},
        {"429", 429, R"({"error":{"message":"slow down"}})",
         QStringLiteral("Anthropic is rate limiting this key. Wait a moment and ask again.")},
        {"500 empty", 500, "", QStringLiteral("Anthropic said 500: ")},
        {"529 text", 529, "overloaded", QStringLiteral("Anthropic said 529: overloaded")},
    };
    for (const auto& c : cases) {
        // Each case gets its own server. The handler holds c by reference, which is good for as
        // long as the loop pass, and the locals go in reverse order, so the client scope ends
        // before the server does.
        TestHttpServer server([&](const auto&) { return ServedResponse::Json(c.status, c.body, "X"); },
                              TestHttpServer::Tls::On);
        ProviderClientScope scope(server.CaFile());
        const HttpRequest request = HttpRequest::Get(QUrl(server.BaseUrl() + QStringLiteral("/v1/models")));
        EXPECT_EQ(FailureOf<AssistantException>(ProviderHttp::SendAsync(request, QStringLiteral("Anthropic"), key, {})),
                  c.message)
            << c.name;
    }
}

TEST(ProviderHttp, ASuccessGivesTheWholeResponse)
{
    // The body is sent as two chunks and must come back joined, in order and with its blank lines,
    // since those separate the events.
    TestHttpServer server([](const auto&) { return ServedResponse::Stream({"data: 1\n\n", "data: 2\n\n"}); },
                          TestHttpServer::Tls::On);
    ProviderClientScope scope(server.CaFile());
    const auto response = Await(ProviderHttp::SendAsync(HttpRequest::Get(QUrl(server.BaseUrl() + QStringLiteral("/x"))),
                                                        QStringLiteral("OpenAI"), QString(), {}));
    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(response.Body, "data: 1\n\ndata: 2\n\n");
}
