#include "AssistantTestSupport.h"
#include "FakeProvider.h"

#include "assistant/AssistantException.h"
#include "assistant/AssistantService.h"
#include "assistant/Providers/AnthropicProvider.h"
#include "assistant/Providers/OpenAIProvider.h"
#include "platform/core/Exceptions.h"
#include "support/common/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace Tessary::Assistant;
using namespace Tessary::Tests::Assistant;
using namespace Tessary::Platform::Core;
using Tessary::Tests::TemporaryFolder;

namespace {

AssistantMessage User(const char* text) { return {AssistantRole::User, QString::fromUtf8(text)}; }
AssistantMessage Answer(const char* text) { return {AssistantRole::Assistant, QString::fromUtf8(text)}; }
AssistantMessage Call(const char* id) { return {AssistantRole::Action, QString(), QString::fromUtf8(id), QStringLiteral("list_tables"), QStringLiteral("{}")}; }
AssistantMessage Result(const char* id) { return {AssistantRole::Result, QStringLiteral("r"), QString::fromUtf8(id)}; }

QList<AssistantMessage> Sent(QList<AssistantMessage> history, const QString& task = QStringLiteral("next"))
{
    AssistantRequest request;
    request.Context.Tool = QStringLiteral("T");
    request.History = MakeMessageList(std::move(history));
    request.Task = task;
    return AssistantService::Messages(request);
}

// The texts of the messages before the context block, and the block's task line.
QStringList Shape(const QList<AssistantMessage>& messages)
{
    QStringList shape;
    for (qsizetype i = 0; i + 1 < messages.size(); ++i) {
        const AssistantMessage& m = messages[i];
        shape.append(ToString(m.Role) + u':' + (m.CallId ? *m.CallId : m.Text));
    }
    const QString block = messages.last().Text;
    const qsizetype task = block.indexOf(QStringLiteral("Task: "));
    shape.append(block.mid(task, block.indexOf(u'\n', task) - task));
    return shape;
}

struct ServiceFixture {
    ServiceFixture() : store(std::make_shared<MemorySecretStore>()), provider(std::make_shared<FakeProvider>()),
                       service(AssistantSettingsStore(folder.File("assistant.json")), AssistantSecrets(store), provider)
    {
    }
    void SetUp(AssistantProvider which = AssistantProvider::Anthropic, std::optional<QString> key = QStringLiteral("sk-1"))
    {
        service.Settings().Save({which, std::nullopt, QStringLiteral("model-1")});
        if (key)
            store->Set(AssistantSecrets::Key(which), *key);
    }
    QCoro::Task<AssistantReply> Ask(AssistantTextCallback onText = {}) const
    {
        AssistantRequest request;
        request.Task = QStringLiteral("q");
        return service.AskAsync(request, std::move(onText), {});
    }
    TemporaryFolder folder;
    std::shared_ptr<MemorySecretStore> store;
    std::shared_ptr<FakeProvider> provider;
    AssistantService service;
};

} // namespace

TEST(AssistantServiceMessages, TrimsTheHistoryByTheRules)
{
    QList<AssistantMessage> thirty;
    for (int i = 0; i < 15; ++i)
        thirty << User("u") << Answer("a");
    QList<AssistantMessage> windowStartsOnAnAnswer{User("old0"), User("old1"), Answer("a"), Result("r0"), User("q"), Result("r1"), Answer("ans")};
    for (int i = 0; i < 7; ++i)
        windowStartsOnAnAnswer << User("u") << Answer("a");
    windowStartsOnAnAnswer << Answer("last"); // 22 messages: the window starts at index 2, an answer
    const struct {
        const char* name;
        QList<AssistantMessage> history;
        QString task;
        qsizetype sent;
        QStringList first;
    } cases[] = {
        {"empty history", {}, QStringLiteral("word"), 1, {"Task: word"}},
        {"thirty messages keep the last twenty", thirty, QStringLiteral("x"), 21, {"User:u", "Assistant:a"}},
        {"window starts at the first question, results after it dropped", windowStartsOnAnAnswer, QStringLiteral("x"), 18,
         {"User:q", "Assistant:ans", "User:u"}},
        {"an unanswered question is dropped", {User("q1"), Answer("a1"), User("q2")}, QStringLiteral("x"), 3,
         {"User:q1", "Assistant:a1", "Task: x"}},
        {"calls without results are dropped", {User("q"), Call("c1"), Call("c2")}, QStringLiteral("x"), 2,
         {"User:q", "Task: x"}},
        {"blank task after a result carries on", {User("q"), Call("c1"), Result("c1")}, QString(), 4,
         {"User:q", "Action:c1", "Result:c1", "Task: Carry on with the results of the actions above."}},
        {"blank task after an answer stays empty", {User("q"), Answer("a")}, QStringLiteral("  "), 3,
         {"User:q", "Assistant:a", "Task: "}},
        {"blank texts of questions and answers dropped", {User("q"), Answer(" "), User(""), Call("c1"), Result("c1")},
         QString(), 4, {"User:q", "Action:c1", "Result:c1"}},
    };
    for (const auto& c : cases) {
        const QList<AssistantMessage> sent = Sent(c.history, c.task);
        EXPECT_EQ(sent.size(), c.sent) << c.name;
        EXPECT_EQ(Shape(sent).mid(0, c.first.size()), c.first) << c.name;
    }
}

TEST(AssistantServiceMessages, ManyCallsOfOneQuestionKeepTheQuestionAndAllResults)
{
    QList<AssistantMessage> history{Answer("earlier answer"), User("Fix all twelve tables.")};
    for (int i = 0; i < 12; ++i) {
        const QByteArray id = "c" + QByteArray::number(i);
        history << Call(id.constData()) << Result(id.constData());
    }
    const QList<AssistantMessage> sent = Sent(history, QString());
    ASSERT_EQ(sent.size(), 1 + 24 + 1);
    EXPECT_EQ(sent.first().Text, QStringLiteral("Fix all twelve tables."));
    EXPECT_EQ(sent[24].CallId, QStringLiteral("c11"));
    EXPECT_TRUE(sent.last().Text.contains(QStringLiteral("Task: Carry on with the results of the actions above.")));
}

TEST(AssistantServiceMessages, ScrubsTextsAndArgumentsButNotIdsOrNames)
{
    const QList<AssistantMessage> sent = Sent({User("connect with Password=Secret123;"),
                                               AssistantMessage{AssistantRole::Action, QString(), QStringLiteral("id-1"),
                                                                QStringLiteral("select_table"),
                                                                QStringLiteral(R"({"password":"Secret123"})")},
                                               Result("id-1")},
                                              QString());
    ASSERT_EQ(sent.size(), 4);
    EXPECT_FALSE(sent[0].Text.contains(QStringLiteral("Secret123"))) << sent[0].Text.toStdString();
    EXPECT_FALSE(sent[1].Arguments->contains(QStringLiteral("Secret123"))) << sent[1].Arguments->toStdString();
    EXPECT_EQ(sent[1].CallId, QStringLiteral("id-1"));
    EXPECT_EQ(sent[1].Action, QStringLiteral("select_table"));
    EXPECT_EQ(sent[2].Arguments, std::nullopt);
}

TEST(AssistantService, AsksTheFixedProviderWithTheKeyPromptAndMessages)
{
    ServiceFixture f;
    f.SetUp(AssistantProvider::OpenAI, QString());
    f.provider->Pieces = {QStringLiteral("O"), QStringLiteral("K")};
    f.provider->Reply.Text = QStringLiteral("OK");
    QStringList streamed;
    const AssistantReply reply = Await(f.Ask([&](QString piece) -> QCoro::Task<void> {
        streamed.append(piece);
        co_return;
    }));
    EXPECT_EQ(reply.Text, QStringLiteral("OK"));
    EXPECT_EQ(streamed, (QStringList{QStringLiteral("O"), QStringLiteral("K")}));
    ASSERT_EQ(f.provider->Asks.size(), 1);
    const FakeProvider::Asked& asked = f.provider->Asks.first();
    EXPECT_EQ(asked.Key, QString()) << "a stored empty key is handed on unchanged";
    EXPECT_EQ(asked.Settings, (AssistantSettings{AssistantProvider::OpenAI, std::nullopt, QStringLiteral("model-1")}));
    EXPECT_EQ(asked.System, AssistantService::SystemPrompt());
    ASSERT_TRUE(asked.Actions);
    EXPECT_TRUE(asked.Actions->isEmpty());
    EXPECT_EQ(asked.Messages->size(), 1);
}

TEST(AssistantService, TheTestQuestionSendsTheSmallestBlock)
{
    ServiceFixture f;
    f.SetUp();
    Await(f.service.TestAsync({}));
    ASSERT_EQ(f.provider->Asks.size(), 1);
    EXPECT_EQ(f.provider->Asks.first().Messages->last().Text,
              QStringLiteral("CONTEXT\nTool: Tessary\nTask: Reply with the single word OK.\nEND CONTEXT"));
}

TEST(AssistantService, TheSystemPromptIsFixedTextWithCrlfAndTheProgramsLine)
{
    const QString& prompt = AssistantService::SystemPrompt();
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("You are the Tessary AI Assistant, a helper inside a Tessary developer tool.\r\n\r\nFacts about your situation\r\n")));
    EXPECT_FALSE(prompt.endsWith(QStringLiteral("\n")));
    EXPECT_FALSE(prompt.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_TRUE(prompt.contains(QStringLiteral("\r\n\r\nTool behaviour\r\n- Rowsmith: explain a difference by naming both sides")));
    EXPECT_EQ(prompt.count(QRegularExpression(QStringLiteral("\r\n- "))), 3 + 4 + 8);
}

TEST(AssistantService, FailuresBecomeTheirSentences)
{
    const QString notSetUp =
        QStringLiteral("The assistant is not set up. Pick a provider and a model, and save its key, in the assistant's settings.");
    {
        ServiceFixture f;
        EXPECT_EQ(FailureOf<AssistantException>(f.Ask()), notSetUp);
        f.folder.Write("assistant.json", "{\"provider\":\"gemini\"}");
        EXPECT_EQ(FailureOf<AssistantException>(f.Ask()), notSetUp);
        f.folder.Write("assistant.json", "{\"provider\":\"openai\",\"endpoint\":\"http://x.test\",\"model\":\"m\"}");
        EXPECT_EQ(FailureOf<AssistantException>(f.Ask()),
                  QStringLiteral("The endpoint must start with https://, so the key and your schema never travel in the clear."));
    }
    {
        ServiceFixture f;
        f.SetUp(AssistantProvider::Anthropic, std::nullopt);
        EXPECT_EQ(FailureOf<AssistantException>(f.Ask()),
                  QStringLiteral("The Anthropic key is not saved. Save it in the assistant's settings."));
        EXPECT_EQ(FailureOf<AssistantException>(f.service.ModelsAsync(AssistantProvider::OpenAI, std::nullopt, QStringLiteral(" "), {})),
                  QStringLiteral("The OpenAI key is not saved. Give it, or save it in the assistant's settings."));
        EXPECT_TRUE(f.provider->Asks.isEmpty());
    }
    const struct {
        const char* name;
        std::exception_ptr failure;
        QString message;
    } translated[] = {
        {"no connection", std::make_exception_ptr(HttpRequestException(QStringLiteral("Couldn't connect to server."))),
         QStringLiteral("Could not reach Anthropic at https://api.anthropic.com: Couldn't connect to server.")},
        {"time-out", std::make_exception_ptr(TimeoutException(QStringLiteral("Timed out after 600000 ms."))),
         QStringLiteral("Anthropic took too long to answer.")},
        {"provider's own", std::make_exception_ptr(AssistantException(QStringLiteral("Anthropic said 500: x"))),
         QStringLiteral("Anthropic said 500: x")},
    };
    for (const auto& c : translated) {
        ServiceFixture f;
        f.SetUp();
        f.provider->Failure = c.failure;
        EXPECT_EQ(FailureOf<AssistantException>(f.Ask()), c.message) << c.name;
        EXPECT_EQ(FailureOf<AssistantException>(f.service.ModelsAsync(AssistantProvider::Anthropic, std::nullopt, QStringLiteral("k"), {})),
                  c.message)
            << c.name << " (models)";
    }
    ServiceFixture cancelled;
    cancelled.SetUp();
    cancelled.provider->Failure = std::make_exception_ptr(OperationCanceledException());
    EXPECT_EQ(FailureOf<OperationCanceledException>(cancelled.Ask()), QStringLiteral("The operation was canceled."));
}

TEST(AssistantService, ModelsAsyncChecksTheEndpointAndPicksTheKey)
{
    ServiceFixture f;
    f.store->Set(AssistantSecrets::Key(AssistantProvider::OpenAI), QStringLiteral("saved"));
    f.provider->Models = {AssistantModel{QStringLiteral("gpt-5"), QStringLiteral("gpt-5"), std::nullopt}};
    // Saved without settings, the key is OpenAI's own: a typed endpoint elsewhere needs a key of its own.
    EXPECT_EQ(FailureOf<AssistantException>(
                  f.service.ModelsAsync(AssistantProvider::OpenAI, QStringLiteral(" https://proxy.test/ "), std::nullopt, {})),
              QStringLiteral("The saved OpenAI key goes only to api.openai.com, not to proxy.test. Give the key to use there."));
    EXPECT_EQ(Await(f.service.ModelsAsync(AssistantProvider::OpenAI, std::nullopt, std::nullopt, {})), f.provider->Models);
    Await(f.service.ModelsAsync(AssistantProvider::OpenAI, QStringLiteral(" https://proxy.test/ "), QStringLiteral("  given  "), {}));
    ASSERT_EQ(f.provider->Asks.size(), 2);
    EXPECT_EQ(f.provider->Asks[0].Key, QStringLiteral("saved"));
    EXPECT_EQ(f.provider->Asks[0].Settings, (AssistantSettings{AssistantProvider::OpenAI, std::nullopt, QStringLiteral("list")}));
    EXPECT_EQ(f.provider->Asks[1].Key, QStringLiteral("given"));
    EXPECT_EQ(f.provider->Asks[1].Settings,
              (AssistantSettings{AssistantProvider::OpenAI, QStringLiteral("https://proxy.test"), QStringLiteral("list")}));
    EXPECT_EQ(FailureOf<AssistantException>(f.service.ModelsAsync(AssistantProvider::OpenAI, QStringLiteral("proxy"), QStringLiteral("k"), {})),
              QStringLiteral("The endpoint is not an address: proxy"));
}

TEST(AssistantService, ProviderForGivesTheClientOfTheProvider)
{
    EXPECT_TRUE(std::dynamic_pointer_cast<Tessary::Assistant::Providers::OpenAIProvider>(
        AssistantService::ProviderFor(AssistantProvider::OpenAI)));
    EXPECT_TRUE(std::dynamic_pointer_cast<Tessary::Assistant::Providers::AnthropicProvider>(
        AssistantService::ProviderFor(AssistantProvider::Anthropic)));
}
