#include "assistant/AssistantModel.h"
#include "assistant/AssistantReply.h"
#include "assistant/AssistantRequest.h"

#include <gtest/gtest.h>

using namespace Tessary::Assistant;

TEST(AssistantReply, IsCutOnlyAtTheExactLengthStopReasons)
{
    const struct {
        std::optional<QString> stop;
        bool cut;
    } cases[] = {
        {QStringLiteral("max_tokens"), true}, {QStringLiteral("length"), true},   {QStringLiteral("MAX_TOKENS"), false},
        {QStringLiteral("Length"), false},    {QStringLiteral("end_turn"), false}, {std::nullopt, false},
    };
    for (const auto& c : cases) {
        AssistantReply reply;
        reply.StopReason = c.stop;
        EXPECT_EQ(reply.WasCut(), c.cut) << c.stop.value_or("none").toStdString();
    }
}

TEST(AssistantReply, NeedsActionsOnlyWithAtLeastOneCall)
{
    AssistantReply none;
    AssistantReply empty;
    empty.Calls = MakeCallList({});
    AssistantReply one;
    one.Calls = MakeCallList({AssistantCall{"c1", "list_tables", "{}"}});
    EXPECT_FALSE(none.NeedsActions());
    EXPECT_FALSE(empty.NeedsActions());
    EXPECT_TRUE(one.NeedsActions());
}

TEST(AssistantRequest, ComparesListsByIdentityAndTheRestByValue)
{
    const AssistantMessageList history = MakeMessageList({AssistantMessage{AssistantRole::User, "hi"}});
    const AssistantActionList actions = MakeActionList({AssistantAction{"a", "b", "{}", false}});
    const AssistantRequest first{AssistantContext{.Tool = "T"}, history, "task", actions};
    const AssistantRequest same{AssistantContext{.Tool = "T"}, history, "task", actions};
    const AssistantRequest copiedHistory{AssistantContext{.Tool = "T"}, MakeMessageList(*history), "task", actions};
    const AssistantRequest copiedActions{AssistantContext{.Tool = "T"}, history, "task", MakeActionList(*actions)};
    const AssistantRequest otherContext{AssistantContext{.Tool = "U"}, history, "task", actions};
    EXPECT_EQ(first, same);
    EXPECT_NE(first, copiedHistory);
    EXPECT_NE(first, copiedActions);
    EXPECT_NE(first, otherContext);
}

TEST(AssistantRecords, PrintTheTypeAndEachFieldInOrder)
{
    const AssistantMessage message{AssistantRole::Action, "why", "c1", "select_table", R"({"table":"dbo.A"})"};
    EXPECT_EQ(message.ToString(), QStringLiteral("AssistantMessage { Role = Action, Text = why, CallId = c1, "
                                                 "Action = select_table, Arguments = {\"table\":\"dbo.A\"} }"));
    AssistantReply reply{"ok", "m", 10, 20, QStringLiteral("length"), false, MakeCallList({AssistantCall{}})};
    EXPECT_EQ(reply.ToString(), QStringLiteral("AssistantReply { Text = ok, Model = m, InputTokens = 10, OutputTokens = 20, "
                                               "StopReason = length, Refused = False, Calls = List<AssistantCall>(1), "
                                               "WasCut = True, NeedsActions = True }"));
    const AssistantModel model{"id", "Name", AssistantTime::FromUnixSeconds(1'700'000'000)};
    EXPECT_EQ(model.ToString(), QStringLiteral("AssistantModel { Id = id, Name = Name, Released = 2023-11-14 22:13:20 +00:00 }"));
}
