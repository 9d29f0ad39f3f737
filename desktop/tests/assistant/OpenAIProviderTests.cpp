#include "AssistantTestSupport.h"

#include "assistant/AssistantException.h"
#include "assistant/Providers/OpenAIProvider.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace Tessary::Assistant;
using namespace Tessary::Assistant::Providers;
using namespace Tessary::Tests::Assistant;
using Tessary::Platform::Core::JsonException;
using Tessary::Test::Http::ReceivedRequest;
using Tessary::Test::Http::ServedResponse;
using Tessary::Test::Http::TestHttpServer;

namespace {

struct FakeOpenAI {
    explicit FakeOpenAI(ServedResponse answer)
        : server([answer](const ReceivedRequest&) { return answer; }, TestHttpServer::Tls::On), scope(server.CaFile())
    {
    }
    AssistantSettings Settings() const
    {
        return AssistantSettings{AssistantProvider::OpenAI, server.BaseUrl(), QStringLiteral("gpt-5")};
    }
    TestHttpServer server;
    ProviderClientScope scope;
};

QByteArray Chunks(std::initializer_list<const char*> data)
{
    QByteArray body;
    for (const char* item : data)
        body += QByteArray("data: ") + item + "\n\n";
    return body;
}

QCoro::Task<AssistantReply> Ask(FakeOpenAI& fake, AssistantMessageList history = HistoryFixture(),
                                QStringList* pieces = nullptr)
{
    AssistantTextCallback onText;
    if (pieces)
        onText = [pieces](QString piece) -> QCoro::Task<void> {
            pieces->append(piece);
            co_return;
        };
    return OpenAIProvider().AskAsync(fake.Settings(), QStringLiteral("sk-oa-1"), QStringLiteral("Be brief."),
                                     std::move(history), ActionsFixture(), onText, {});
}

} // namespace

TEST(OpenAIProvider, SendsTheHeadersInOrderAndTheExactBody)
{
    FakeOpenAI fake(ServedResponse::Stream({Chunks({"[DONE]"})}));
    Await(Ask(fake));
    const ReceivedRequest request = fake.server.Requests().first();
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Target, "/v1/chat/completions");
    EXPECT_EQ(ChosenHeaders(request), (QList<QByteArray>{"Authorization", "accept", "Content-Type"}));
    EXPECT_EQ(request.HeaderValue("Authorization"), "Bearer sk-oa-1");
    EXPECT_EQ(request.HeaderValue("accept"), "text/event-stream");
    EXPECT_EQ(request.Body,
              R"({"model":"gpt-5","stream":true,"stream_options":{"include_usage":true},"max_completion_tokens":16000,)"
              R"("messages":[{"role":"system","content":"Be brief."},{"role":"user","content":"First?"},)"
              R"({"role":"assistant","content":"Looking.","tool_calls":[)"
              R"({"id":"c1","type":"function","function":{"name":"list_tables","arguments":"{}"}},)"
              R"({"id":"c2","type":"function","function":{"name":"show_differences","arguments":"{\u0022table\u0022:\u0022dbo.A\u0022"}}]},)"
              R"({"role":"tool","tool_call_id":"c1","content":"dbo.A: 1 same"},)"
              R"({"role":"tool","tool_call_id":"c2","content":"no rows"},)"
              R"({"role":"user","content":"CONTEXT\nTask: Next\nEND CONTEXT"}],)"
              R"("tools":[{"type":"function","function":{"name":"list_tables","description":"Lists.",)"
              R"("parameters":{"type":"object","properties":{}}}}]})");
}

TEST(OpenAIProvider, AnActionTurnWithoutTextSendsNullContentAndBlankArgumentsAsEmptyObject)
{
    const QList<AssistantMessage> messages{
        AssistantMessage{AssistantRole::User, QStringLiteral("Q")},
        AssistantMessage{AssistantRole::Action, QStringLiteral("  "), QStringLiteral("c1"), QStringLiteral("list_tables"),
                         QStringLiteral(" ")},
    };
    EXPECT_TRUE(OpenAIProvider::AskBody({AssistantProvider::OpenAI, std::nullopt, QStringLiteral("m")}, QStringLiteral("S"),
                                        messages, {})
                    .contains(R"({"role":"assistant","content":null,"tool_calls":[{"id":"c1","type":"function",)"
                              R"("function":{"name":"list_tables","arguments":"{}"}}]})"));
}

TEST(OpenAIProvider, AssemblesTheReplyAndNeverReadsPastDone)
{
    const QByteArray body = Chunks({
        R"({"model":"gpt-5-2026","choices":[{"index":0,"delta":{"role":"assistant","content":""}}]})",
        R"({"choices":[{"delta":{"content":"Two "}}]})",
        R"({"choices":[{"delta":{"content":"calls."}}]})",
        R"({"choices":[{"delta":{"tool_calls":[{"index":1,"id":"b","type":"function","function":{"name":"select_table","arguments":""}}]}}]})",
        R"({"choices":[{"delta":{"tool_calls":[{"index":0,"id":"a","function":{"name":"show_differences","arguments":""}}]}}]})",
        R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"arguments":"{\"table\":"}}]}}]})",
        R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"arguments":"\"dbo.A\"}"}}]}}]})",
        R"({"choices":[{"delta":{"tool_calls":[{"id":"c","function":{"name":"list_tables"}}]},"finish_reason":null}]})",
        R"({"choices":[{"delta":{},"finish_reason":"tool_calls"}]})",
        R"({"choices":[],"usage":{"prompt_tokens":31,"completion_tokens":7}})",
        "[DONE]",
        "this is never read {",
    });
    FakeOpenAI fake(ServedResponse::Stream(Pieces(body, {40, 41, 600})));
    QStringList pieces;
    const AssistantReply reply = Await(Ask(fake, HistoryFixture(), &pieces));
    EXPECT_EQ(pieces, (QStringList{QStringLiteral("Two "), QStringLiteral("calls.")}));
    EXPECT_EQ(reply.Text, QStringLiteral("Two calls."));
    EXPECT_EQ(reply.Model, QStringLiteral("gpt-5-2026"));
    EXPECT_EQ(reply.InputTokens, 31);
    EXPECT_EQ(reply.OutputTokens, 7);
    EXPECT_EQ(reply.StopReason, QStringLiteral("tool_calls"));
    ASSERT_TRUE(reply.Calls);
    EXPECT_EQ(*reply.Calls, (QList<AssistantCall>{{"a", "show_differences", R"({"table":"dbo.A"})"},
                                                  {"b", "select_table", "{}"},
                                                  {"c", "list_tables", "{}"}}));
}

TEST(OpenAIProvider, ABodyWithoutDoneEndsNormallyAndFinishReasonsTellCutAndRefused)
{
    const struct {
        const char* finish;
        bool cut;
        bool refused;
    } cases[] = {{"length", true, false}, {"content_filter", false, true}, {"stop", false, false}};
    for (const auto& c : cases) {
        const QByteArray chunk = QByteArray(R"({"choices":[{"delta":{"content":"x"},"finish_reason":")") + c.finish + R"("}]})";
        FakeOpenAI fake(ServedResponse::Stream({"data: " + chunk + "\n\n"}));
        const AssistantReply reply = Await(Ask(fake));
        EXPECT_EQ(reply.Text, QStringLiteral("x")) << c.finish;
        EXPECT_EQ(reply.WasCut(), c.cut) << c.finish;
        EXPECT_EQ(reply.Refused, c.refused) << c.finish;
        EXPECT_EQ(reply.Model, QStringLiteral("gpt-5")) << c.finish;
        EXPECT_FALSE(reply.Calls) << c.finish;
    }
}

TEST(OpenAIProvider, MalformedChunksEndTheAskWithTheirSentence)
{
    const struct {
        const char* name;
        QByteArray body;
        QString message; // empty: any JSON reader sentence
        bool json;
    } cases[] = {
        {"data that is not JSON", Chunks({"{not json"}),
         QStringLiteral("The JSON text is not valid at $ (line 1, byte 2): missing a name for object member."), true},
        {"an index that is no whole number", Chunks({R"({"choices":[{"delta":{"tool_calls":[{"index":"0"}]}}]})"}),
         QStringLiteral("The JSON value at $.choices[0].delta.tool_calls[0].index is not a 32-bit whole number."), true},
        {"a delta that is not an object", Chunks({R"({"choices":[{"delta":"x"}]})"}),
         QStringLiteral("The JSON value at $.choices[0].delta is not an object."), true},
        {"an error chunk",
         Chunks({R"({"choices":[{"delta":{"content":"partial"}}]})",
                 R"({"error":{"message":"The server had an error with sk-oa-1","type":"server_error"}})"}),
         QStringLiteral("OpenAI stopped the answer: The server had an error with ***"), false},
    };
    for (const auto& c : cases) {
        FakeOpenAI fake(ServedResponse::Stream({c.body}));
        if (c.json) {
            const QString message = FailureOf<JsonException>(Ask(fake));
            EXPECT_TRUE(message.startsWith(QStringLiteral("The JSON"))) << c.name << ": " << message.toStdString();
            if (!c.message.isEmpty()) {
                EXPECT_EQ(message, c.message) << c.name;
            }
        } else {
            EXPECT_EQ(FailureOf<AssistantException>(Ask(fake)), c.message) << c.name;
        }
    }
}

TEST(OpenAIProvider, KeepsOnlyChatModels)
{
    const struct {
        const char* id;
        bool chat;
    } cases[] = {{"gpt-5", true},          {"GPT-4o", true},          {"o3", true},
                 {"O4-mini", true},        {"o", false},              {"omni", false},
                 {"gpt-4o-audio", false},  {"gpt-realtime", false},   {"o1-Search-preview", false},
                 {"gpt-5-codex", false},   {"gpt-image-1", false},    {"text-embedding-3", false},
                 {"dall-e-3", false},      {"gpt-4o-transcribe", false}, {"computer-use-preview", false}};
    for (const auto& c : cases)
        EXPECT_EQ(OpenAIProvider::IsChatModel(QString::fromLatin1(c.id)), c.chat) << c.id;
}

TEST(OpenAIProvider, ListsChatModelsNewestFirstUndatedLast)
{
    FakeOpenAI fake(ServedResponse::Json(200, R"({"object":"list","data":[
        {"id":"gpt-b","created":1700000000},
        {"id":"whisper-1","created":1800000000},
        {"id":"gpt-undated"},
        {"id":"gpt-a","created":1700000000},
        {"id":"o3","created":1750000000},
        {"id":"gpt-audio","created":1900000000}
    ]})"));
    const QList<AssistantModel> models =
        Await(OpenAIProvider().ListModelsAsync(fake.Settings(), QStringLiteral("sk-oa-1"), {}));
    QStringList ids;
    for (const AssistantModel& model : models)
        ids.append(model.Id + u'=' + model.Name);
    EXPECT_EQ(ids, (QStringList{"o3=o3", "gpt-a=gpt-a", "gpt-b=gpt-b", "gpt-undated=gpt-undated"}));
    const ReceivedRequest request = fake.server.Requests().first();
    EXPECT_EQ(request.Target, "/v1/models");
    EXPECT_EQ(ChosenHeaders(request), (QList<QByteArray>{"Authorization"}));

    FakeOpenAI fractional(ServedResponse::Json(200, R"({"data":[{"id":"gpt-x","created":1.5}]})"));
    EXPECT_EQ(FailureOf<JsonException>(OpenAIProvider().ListModelsAsync(fractional.Settings(), QStringLiteral("k"), {})),
              QStringLiteral("The JSON value at $.data[0].created is not a 64-bit whole number."));
}
