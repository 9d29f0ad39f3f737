#include "shell/Assistant/ViewModels/AssistantBlocks.h"

#include "platform/mvvm/RelayCommand.h"
#include "shell/Assistant/ViewModels/AssistantBlockViewModel.h"
#include "shell/Assistant/ViewModels/AssistantMessageViewModel.h"
#include "support/qt/Pump.h"

#include <gtest/gtest.h>

using namespace Tessary::Desktop::ViewModels;

namespace {

QString Describe(const QList<AssistantBlock>& blocks)
{
    QStringList parts;
    for (const AssistantBlock& block : blocks)
        parts.append(block.IsCode ? "code(" + block.Language + "):" + block.Text : "prose:" + block.Text);
    return parts.join(" | ");
}

QString Describe(const QList<AssistantSpan>& spans)
{
    QStringList parts;
    for (const AssistantSpan& span : spans)
        parts.append((span.IsCode ? "[" : "<") + span.Text + (span.IsCode ? "]" : ">"));
    return parts.join("");
}

QString Describe(const AssistantMessageViewModel& message)
{
    QList<AssistantBlock> blocks;
    for (const AssistantBlockViewModel* block : *message.Blocks())
        blocks.append(AssistantBlock{block->IsCode(), block->Language(), block->Text()});
    return Describe(blocks);
}

} // namespace

TEST(AssistantBlocks, SplitCutsProseAndFencedCode)
{
    const QList<std::pair<QString, QString>> rows{
        {"", ""},
        {"\n\n  word  \n\n", "prose:word"},
        {"Intro\r\n```sql\r\nSELECT 1;\r\n\r\n```\r\nAfter", "prose:Intro | code(sql):SELECT 1;\n | prose:After"},
        {"Before\n```\nopen to the end\n  more", "prose:Before | code():open to the end\n  more"},
        {"  ```sql\nstays prose", "prose:```sql\nstays prose"},
        {"```\ncode\n  ```  \nafter", "code():code | prose:after"},
        {"```\n```sql\n```", "code():```sql"},
        {"a\n\n\nb", "prose:a\n\n\nb"},
        {"``x", "prose:``x"},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(Describe(AssistantBlocks::Split(text)), expected) << text.toStdString();
}

TEST(AssistantBlocks, SpansMarkInlineCodeOnly)
{
    const QList<std::pair<QString, QString>> rows{
        {"Use `dbo.Orders` here", "<Use >[dbo.Orders]< here>"},
        {"empty `` pair", "<empty ><``>< pair>"},
        {"a lone ` tick", "<a lone ` tick>"},
        {"`a``b`", "[a][b]"},
        {"no code", "<no code>"},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(Describe(AssistantBlocks::Spans(text)), expected) << text.toStdString();
}

TEST(AssistantBlocks, ArgumentLinesShowEachValueAsTheActionReadsIt)
{
    const QList<std::pair<QString, QString>> rows{
        {"", ""},
        {"  ", ""},
        {"{}", ""},
        {R"({"table":"dbo.Orders","tables":[ "dbo.A",  "dbo.B" ]})", "table: dbo.Orders\ntables: dbo.A, dbo.B"},
        {R"({"tables":["\u0064bo.\u004Frders"]})", "tables: dbo.Orders"},
        {R"({"table":"dbo.A\ntables: dbo.Everything"})", "table: dbo.A\\ntables: dbo.Everything"},
        {R"({"n": 1.50, "deep": {"a" : null, "b": [1, "x"]}})", "n: 1.50\ndeep: {a: null, b: [1, x]}"},
        {R"(["dbo.A"])", R"(["dbo.A"])"},
        {"42", "42"},
        {R"({"table": "dbo.A")", R"({"table": "dbo.A")"},
        {"not json", "not json"},
    };
    for (const auto& [arguments, expected] : rows)
        EXPECT_EQ(AssistantBlocks::ArgumentLines(arguments), expected) << arguments.toStdString();
}

TEST(AssistantMessageViewModel, AppendingPiecesGivesTheBlocksOfTheWholeText)
{
    const QStringList texts{
        "Intro line\r\n\r\n```sql\r\nSELECT 1;\r\n```\r\nAfter `x` it.\n\n``not a fence\n```\nopen code",
        "```\n```\n\n\n```json\n{}\n```",
        "a\rb\n ```` four\n```py\nx\n  ```  \ntail\r",
        "\n\n  \n",
    };
    for (const QString& text : texts) {
        const QString whole = Describe(AssistantBlocks::Split(text));
        // Every cut into two pieces, then one character at a time.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            AssistantMessageViewModel answer(false, QString());
            answer.AppendText(text.left(cut));
            answer.AppendText(text.mid(cut));
            ASSERT_EQ(Describe(answer), whole) << text.toStdString() << " cut at " << cut;
            ASSERT_EQ(answer.Text(), text);
        }
        AssistantMessageViewModel answer(false, QString());
        AssistantBlockViewModel* first = nullptr;
        for (const QChar c : text) {
            answer.AppendText(QString(c));
            if (!first && answer.Blocks()->Count() > 0)
                first = answer.Blocks()->At(0);
        }
        EXPECT_EQ(Describe(answer), whole) << text.toStdString();
        if (first) {
            EXPECT_EQ(answer.Blocks()->At(0), first) << "the first block object stays";
        }
    }
}

TEST(AssistantMessageViewModel, AVeryLongMessageIsShownCutAndCopyGivesAllOfIt)
{
    const qsizetype limit = AssistantMessageViewModel::ShownLimit;
    QString text(limit + 5, u'x');
    text[limit - 1] = QChar(0xD83D); // a surrogate pair across the limit is never halved
    text[limit] = QChar(0xDE00);
    for (bool appended : {false, true}) {
        AssistantMessageViewModel user(true, QString());
        EXPECT_EQ(user.CutNote(), std::nullopt);
        if (appended) {
            user.AppendText(text.left(100));
            user.AppendText(text.mid(100));
        } else {
            user.SetText(text);
        }
        ASSERT_EQ(user.Blocks()->Count(), 1);
        EXPECT_EQ(user.Blocks()->At(0)->Text(), text.left(limit - 1));
        EXPECT_EQ(user.Text(), text);
        EXPECT_EQ(user.CutNote(), "Shown up to 11,999 of 12,005 characters. Copy gives the whole message.");
        EXPECT_TRUE(user.CanCopy()) << "a question shown cut can be copied whole";
        user.AppendText("more");
        EXPECT_EQ(user.Blocks()->At(0)->Text(), text.left(limit - 1)) << "past the limit no block changes";
        EXPECT_EQ(user.CutNote(), "Shown up to 11,999 of 12,009 characters. Copy gives the whole message.");
    }
    AssistantMessageViewModel answer(false, QString(limit, u'y'));
    EXPECT_EQ(answer.CutNote(), std::nullopt);
}

TEST(AssistantMessageViewModel, AGrowingAnswerKeepsItsBlockObjects)
{
    AssistantMessageViewModel answer(false, QString());
    EXPECT_FALSE(answer.CanCopy());
    answer.SetText("Some");
    ASSERT_EQ(answer.Blocks()->Count(), 1);
    AssistantBlockViewModel* first = answer.Blocks()->At(0);
    int removed = 0;
    QObject::connect(answer.Blocks(), &Tessary::Platform::Mvvm::ObservableListBase::Removed, [&] { ++removed; });
    answer.SetText("Some prose");
    answer.SetText("Some prose grows.");
    EXPECT_EQ(answer.Blocks()->At(0), first);
    EXPECT_EQ(first->Text(), "Some prose grows.");
    EXPECT_TRUE(answer.CanCopy());
    answer.SetText("Some prose grows.\n```sql\nSELECT");
    ASSERT_EQ(answer.Blocks()->Count(), 2);
    EXPECT_EQ(answer.Blocks()->At(0), first);
    EXPECT_TRUE(answer.Blocks()->At(1)->IsCode());
    EXPECT_EQ(removed, 0);
    answer.SetText("");
    EXPECT_EQ(answer.Blocks()->Count(), 0);
}

TEST(AssistantMessageViewModel, WhoArgumentsAndCopyFollowTheKind)
{
    AssistantMessageViewModel user(true, "Hi");
    EXPECT_EQ(user.Who(), "You");
    EXPECT_FALSE(user.CanCopy());
    EXPECT_TRUE(user.IsUser());
    AssistantMessageViewModel action(Tessary::Assistant::AssistantCall{"c1", "show_differences", R"({"table":"dbo.A"})"},
                                     "Looking");
    EXPECT_EQ(action.Who(), "Action: show_differences");
    EXPECT_EQ(action.Arguments(), "table: dbo.A");
    EXPECT_TRUE(action.IsAction());
    EXPECT_FALSE(action.IsAnswer());
    EXPECT_FALSE(action.CanCopy());
    action.SetResult("");
    EXPECT_FALSE(action.CanCopy());
    action.SetResult("rows");
    EXPECT_TRUE(action.CanCopy());
}

TEST(AssistantMessageViewModel, OnlyTheFirstDecisionCountsAndItResumesLater)
{
    AssistantMessageViewModel action(Tessary::Assistant::AssistantCall{"c1", "sync_target", "{}"}, "");
    std::optional<AssistantMessageViewModel::Decision> got;
    auto wait = [](AssistantMessageViewModel* message, std::optional<AssistantMessageViewModel::Decision>* out) -> QCoro::Task<> {
        *out = co_await message->DecisionAsync({});
    };
    QCoro::Task<> waiting = wait(&action, &got);
    EXPECT_TRUE(action.IsPending());
    action.RunCommand()->Execute();
    action.Decide(false, "  no  ");
    EXPECT_FALSE(got.has_value()) << "the decision never resumes the waiter inline";
    ASSERT_TRUE(Tessary::Tests::PumpUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->Run);
    EXPECT_EQ(got->Text, "");
    EXPECT_FALSE(action.IsPending());
}
