#include "shell/Assistant/ViewModels/AssistantViewModel.h"

#include "platform/core/Exceptions.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "shell/Assistant/ConversationFixture.h"
#include "shell/Assistant/ViewModels/AssistantMessageViewModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Tessary::Assistant;
using Tessary::Desktop::ViewModels::AssistantMessageViewModel;
using Tessary::Tests::ShellAssistant::Answer;
using Tessary::Tests::ShellAssistant::Calling;
using Tessary::Tests::ShellAssistant::ConversationFixture;
using Step = Tessary::Tests::ShellAssistant::ScriptedProvider::Step;

namespace {

AssistantCall Call(const QString& id, const QString& name, const QString& arguments = "{}")
{
    return AssistantCall{id, name, arguments};
}

// Role and text of each message the provider was sent; the context block (last) by its task line.
QStringList Sent(const Tessary::Tests::ShellAssistant::ScriptedProvider::Asked& asked)
{
    QStringList lines;
    for (const AssistantMessage& message : *asked.Messages) {
        QString text = message.Text;
        if (text.startsWith("CONTEXT"))
            text = text.mid(text.indexOf("Task: ")).section('\n', 0, 0);
        lines.append(ToString(message.Role) + ":" + text + (message.CallId ? "#" + *message.CallId : ""));
    }
    return lines;
}

QStringList Shown(const Tessary::Desktop::ViewModels::AssistantViewModel& vm)
{
    QStringList shown;
    for (const AssistantMessageViewModel* message : *vm.Messages())
        shown.append(message->Who() + "|" + message->Text() + "|" + message->Result().value_or("-") + "|" +
                     message->Note().value_or("-"));
    return shown;
}

// A socket where the file should be: it exists but cannot be opened, even by root.
bool MakeSocketAt(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

} // namespace

TEST(AssistantViewModel, AnAnswerStreamsInAndTheNextRequestCarriesTheConversation)
{
    ConversationFixture f;
    QStringList seen;
    f.Provider->AfterPiece = [&] { seen.append(f.Vm->Messages()->At(1)->Text()); };
    f.Provider->Steps = {Step{{"Hel", "lo"}, Answer("Hello"), nullptr, false}, Step{{}, Answer("Fine"), nullptr, false}};
    QStringList changed;
    QObject::connect(f.Vm.get(), &Tessary::Platform::Mvvm::ViewModelBase::PropertyChanged,
                     [&](std::string_view name) { changed.append(QString::fromUtf8(name.data(), qsizetype(name.size()))); });

    f.Ask("  Hi  ");
    // The first piece shows at once; the next, come straight after, waits for the next showing.
    EXPECT_EQ(seen, QStringList({"Hel", "Hel"}));
    EXPECT_EQ(Shown(*f.Vm), QStringList({"You|Hi|-|-", "Assistant|Hello|-|-"}));
    EXPECT_EQ(f.Vm->Input(), "");
    EXPECT_EQ(changed.count("IsEmpty"), 1);
    ASSERT_EQ(f.Provider->Asks.size(), 1);
    EXPECT_EQ(Sent(f.Provider->Asks[0]), QStringList({"User:Task: Hi"}));
    EXPECT_EQ(f.Provider->Asks[0].Actions, f.Vm->Actions()->Offered);

    f.Ask("And then?");
    EXPECT_EQ(Sent(f.Provider->Asks[1]), QStringList({"User:Hi", "Assistant:Hello", "User:Task: And then?"}));
}

TEST(AssistantViewModel, ActionRoundsKeepTheFirstRepliesTextOnItsFirstActionAndSendResultsBack)
{
    ConversationFixture f;
    f.Provider->Steps = {
        Step{{"Let me look."}, Calling("Let me look.", {Call("c1", "list_tables"), Call("c2", "fails")}), nullptr, false},
        Step{{"Checking more."}, Calling("Checking more.", {Call("c3", "nope")}), nullptr, false},
        Step{{"Done."}, Answer("Done."), nullptr, false},
    };
    f.Ask("What differs?");
    EXPECT_EQ(Shown(*f.Vm), QStringList({
                                "You|What differs?|-|-",
                                "Action: list_tables|Let me look.|ran list_tables|-",
                                "Action: fails||The action failed: No such table.|Failed.",
                                "Action: nope||There is no action called nope.|-",
                                "Assistant|Done.|-|-",
                            }));
    EXPECT_EQ(f.Actions.Ran, QStringList({"list_tables", "fails"}));
    ASSERT_EQ(f.Provider->Asks.size(), 3);
    EXPECT_EQ(Sent(f.Provider->Asks[1]),
              QStringList({"User:What differs?", "Action:Let me look.#c1", "Result:ran list_tables#c1", "Action:#c2",
                           "Result:The action failed: No such table.#c2",
                           "User:Task: Carry on with the results of the actions above."}));
    // The text of the second round was only seen while it streamed.
    EXPECT_FALSE(Sent(f.Provider->Asks[2]).join(",").contains("Checking more."));
    EXPECT_EQ(f.Vm->Error(), std::nullopt);
}

TEST(AssistantViewModel, TheEighthReplyAskingForActionsUndoesTheWholeExchange)
{
    ConversationFixture f;
    for (int i = 0; i < 8; ++i)
        f.Provider->Steps.append(Step{{}, Calling("", {Call(QString("c%1").arg(i), "list_tables")}), nullptr, false});
    f.Ask("Loop");
    EXPECT_EQ(f.Provider->Asks.size(), 8);
    EXPECT_EQ(f.Actions.Ran.size(), 7);
    EXPECT_EQ(f.Vm->Error(), "The assistant asked for 8 rounds of actions without answering. Ask again, more narrowly.");
    EXPECT_TRUE(f.Vm->Messages()->IsEmpty());
    EXPECT_TRUE(f.Vm->IsEmpty());
    EXPECT_EQ(f.Vm->Input(), "Loop");
}

TEST(AssistantViewModel, AChangingActionWaitsForRunSkipOrATypedInstruction)
{
    struct Case {
        const char* name;
        std::function<void(ConversationFixture&)> decide;
        QString result;
        QString note;
        bool ran;
    };
    const QList<Case> cases{
        {"run", [](ConversationFixture& f) { f.Vm->Pending()->RunCommand()->Execute(); }, "ran sync_target", "-", true},
        {"skip", [](ConversationFixture& f) { f.Vm->Pending()->SkipCommand()->Execute(); },
         "The user said no, so this did not run.", "Skipped.", false},
        {"typed",
         [](ConversationFixture& f) {
             f.Vm->SetInput("  only dbo.A  ");
             ASSERT_TRUE(f.Vm->SendCommand()->CanExecute());
             f.Vm->SendCommand()->Execute();
             EXPECT_EQ(f.Vm->Input(), "");
         },
         "The user did not run this and said: only dbo.A", "Skipped. You said: only dbo.A", false},
    };
    for (const Case& c : cases) {
        ConversationFixture f;
        f.Provider->Steps = {Step{{}, Calling("", {Call("c1", "sync_target")}), nullptr, false},
                             Step{{}, Answer("Ok."), nullptr, false}};
        f.Vm->SetInput("Sync it");
        f.Vm->SendCommand()->Execute();
        ASSERT_TRUE(f.PumpUntil([&] { return f.Vm->Pending() != nullptr; })) << c.name;
        EXPECT_TRUE(f.Vm->Pending()->IsPending());
        EXPECT_FALSE(f.Vm->SendCommand()->CanExecute()) << "an empty box sends nothing";
        EXPECT_TRUE(f.Actions.Ran.isEmpty());
        c.decide(f);
        ASSERT_TRUE(f.PumpUntil([&] { return !f.Vm->IsBusy(); })) << c.name;
        EXPECT_EQ(f.Vm->Pending(), nullptr);
        EXPECT_EQ(f.Vm->Messages()->At(1)->Result(), c.result) << c.name;
        EXPECT_EQ(f.Vm->Messages()->At(1)->Note().value_or("-"), c.note) << c.name;
        EXPECT_FALSE(f.Vm->Messages()->At(1)->IsPending());
        EXPECT_EQ(f.Actions.Ran.contains("sync_target"), c.ran) << c.name;
    }
}

TEST(AssistantViewModel, ABurstOfPiecesLetsTheLoopRunAndStopEndsItPartWay)
{
    for (bool stop : {false, true}) {
        ConversationFixture f;
        QStringList pieces;
        for (int i = 0; i < 400; ++i)
            pieces.append("abcd");
        f.Provider->Steps = {Step{pieces, Answer(pieces.join("")), nullptr, false}};
        int delivered = 0;
        // Each piece takes a little of the UI thread, as a long answer's pieces do together.
        f.Provider->AfterPiece = [&] {
            ++delivered;
            QTest::qSleep(1);
        };
        QStringList seenByTheLoop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            seenByTheLoop.append(f.Vm->Messages()->IsEmpty() ? QString() : f.Vm->Messages()->At(1)->Text());
            if (stop && seenByTheLoop.size() == 3)
                f.Vm->AskCancelCommand()->Execute();
        });
        tick.start(20);
        f.Vm->SetInput("Long");
        f.Vm->SendCommand()->Execute();
        ASSERT_TRUE(f.PumpUntil([&] { return !f.Vm->IsBusy(); })) << stop;
        ASSERT_GE(seenByTheLoop.size(), 3) << "the loop ran while the answer came in";
        EXPECT_FALSE(seenByTheLoop[1].isEmpty()) << "part of the answer was shown while it came";
        if (stop) {
            EXPECT_EQ(f.Vm->Error(), "Stopped.");
            EXPECT_LT(delivered, 400) << "Stop ended the answer part way";
            EXPECT_TRUE(f.Vm->Messages()->IsEmpty());
        } else {
            EXPECT_EQ(delivered, 400);
            EXPECT_EQ(f.Vm->Messages()->At(1)->Text().size(), 1600);
        }
    }
}

TEST(AssistantViewModel, AReplyAskingForMoreThanSixteenCallsRunsNone)
{
    for (int calls : {16, 17, 2000}) {
        ConversationFixture f;
        QList<Tessary::Assistant::AssistantCall> asked;
        for (int i = 0; i < calls; ++i)
            asked.append(Call(QString("c%1").arg(i), "list_tables"));
        f.Provider->Steps = {Step{{}, Calling("", asked), nullptr, false}, Step{{}, Answer("Done."), nullptr, false}};
        f.Ask("Everything");
        if (calls == 16) {
            EXPECT_EQ(f.Actions.Ran.size(), 16);
            EXPECT_EQ(f.Vm->Error(), std::nullopt);
            continue;
        }
        EXPECT_TRUE(f.Actions.Ran.isEmpty()) << calls;
        EXPECT_EQ(f.Provider->Asks.size(), 1) << calls;
        EXPECT_EQ(f.Vm->Error(), "The assistant asked for " + QString(calls == 17 ? "17" : "2,000") +
                                     " actions in one reply, more than the 16 that may run at a time. Ask again, more "
                                     "narrowly.");
        EXPECT_TRUE(f.Vm->Messages()->IsEmpty());
    }
}

TEST(AssistantViewModel, StopWhileAskingOrWhileAnActionWaitsUndoesTheExchange)
{
    for (bool whilePending : {false, true}) {
        ConversationFixture f;
        f.Provider->Steps = {whilePending ? Step{{}, Calling("", {Call("c1", "sync_target")}), nullptr, false}
                                          : Step{{"Par"}, Answer("Partial"), nullptr, true}};
        f.Vm->SetInput("Question");
        f.Vm->SendCommand()->Execute();
        ASSERT_TRUE(f.PumpUntil([&] { return whilePending ? f.Vm->Pending() != nullptr : f.Provider->IsHolding(); }));
        ASSERT_TRUE(f.Vm->AskCancelCommand()->CanExecute());
        f.Vm->AskCancelCommand()->Execute();
        ASSERT_TRUE(f.PumpUntil([&] { return !f.Vm->IsBusy(); })) << whilePending;
        EXPECT_EQ(f.Vm->Error(), "Stopped.") << whilePending;
        EXPECT_TRUE(f.Vm->Messages()->IsEmpty()) << whilePending;
        EXPECT_EQ(f.Vm->Pending(), nullptr);
        EXPECT_EQ(f.Vm->Input(), "Question");
        EXPECT_TRUE(f.Actions.Ran.isEmpty());
    }
}

TEST(AssistantViewModel, AFailingProviderUndoesTheExchangeAndShowsWhy)
{
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString error;
    };
    const QList<Case> cases{
        {"assistant", std::make_exception_ptr(AssistantException("Anthropic refused the key.")), "Anthropic refused the key."},
        {"other", std::make_exception_ptr(Tessary::Platform::Core::IOException("Disk gone.")), "Disk gone."},
    };
    for (const Case& c : cases) {
        ConversationFixture f;
        f.Provider->Steps = {Step{{"Half"}, Answer(""), c.failure, false}};
        f.Ask("Why?");
        EXPECT_EQ(f.Vm->Error(), c.error) << c.name;
        EXPECT_TRUE(f.Vm->Messages()->IsEmpty()) << c.name;
        EXPECT_EQ(f.Vm->Input(), "Why?") << c.name;
    }
}

TEST(AssistantViewModel, WithoutOfferedActionsEveryCallIsUnknown)
{
    ConversationFixture f(false);
    f.Provider->Steps = {Step{{}, Calling("", {Call("c1", "list_tables")}), nullptr, false},
                         Step{{}, Answer("Ok."), nullptr, false}};
    f.Ask("Tables?");
    EXPECT_EQ(f.Vm->Messages()->At(1)->Result(), "There is no action called list_tables.");
    EXPECT_TRUE(!f.Provider->Asks[0].Actions || f.Provider->Asks[0].Actions->isEmpty());
}

TEST(AssistantViewModel, RefusedAndCutRepliesLeaveANote)
{
    AssistantReply refused = Answer("");
    refused.Refused = true;
    AssistantReply cut = Answer("Half an");
    cut.StopReason = "max_tokens";
    const QList<std::pair<AssistantReply, QString>> cases{
        {refused, "claude-x would not answer this."},
        {cut, "Cut short at the model's limit. Ask for the rest."},
        {Answer(""), "-"},
    };
    for (const auto& [reply, note] : cases) {
        ConversationFixture f;
        f.Provider->Steps = {Step{{}, reply, nullptr, false}};
        f.Ask("Q");
        EXPECT_EQ(f.Vm->Messages()->At(1)->Note().value_or("-"), note);
        EXPECT_EQ(f.Vm->Messages()->At(1)->Text(), reply.Text);
    }
}

TEST(AssistantViewModel, CommandsFollowTheBoxTheBusyStateAndTheMessages)
{
    ConversationFixture f;
    f.Vm->SetInput("   ");
    EXPECT_FALSE(f.Vm->CanAsk());
    EXPECT_FALSE(f.Vm->CanSend());
    EXPECT_FALSE(f.Vm->ClearCommand()->CanExecute()) << "nothing to clear";
    QSignalSpy clearChanged(f.Vm->ClearCommand(), &Tessary::Platform::Mvvm::Command::CanExecuteChanged);

    f.Provider->Steps = {Step{{}, Answer("A"), nullptr, true}};
    f.Vm->SetInput("Q");
    f.Vm->SendCommand()->Execute();
    ASSERT_TRUE(f.PumpUntil([&] { return f.Provider->IsHolding(); }));
    EXPECT_TRUE(f.Vm->IsBusy());
    EXPECT_FALSE(f.Vm->ClearCommand()->CanExecute());
    f.Vm->SetInput("typed meanwhile");
    EXPECT_FALSE(f.Vm->CanSend()) << "busy and nothing pending";
    f.Provider->Release();
    ASSERT_TRUE(f.PumpUntil([&] { return !f.Vm->IsBusy(); }));
    EXPECT_TRUE(f.Vm->ClearCommand()->CanExecute());
    EXPECT_GT(clearChanged.count(), 0);

    QStringList changed;
    QObject::connect(f.Vm.get(), &Tessary::Platform::Mvvm::ViewModelBase::PropertyChanged,
                     [&](std::string_view name) { changed.append(QString::fromUtf8(name.data(), qsizetype(name.size()))); });
    f.Vm->ClearCommand()->Execute();
    EXPECT_TRUE(f.Vm->IsEmpty());
    EXPECT_EQ(changed.count("IsEmpty"), 1);
    EXPECT_EQ(f.Vm->Input(), "typed meanwhile") << "Clear leaves the box alone";
}

TEST(AssistantViewModel, CopyTakesAnActionsResultAndNeverAnEmptyText)
{
    ConversationFixture f;
    f.Provider->Steps = {Step{{}, Calling("Looking", {Call("c1", "list_tables")}), nullptr, false},
                         Step{{}, Answer(""), nullptr, false}};
    f.Ask("Q");
    AssistantMessageViewModel* user = f.Vm->Messages()->At(0);
    AssistantMessageViewModel* action = f.Vm->Messages()->At(1);
    AssistantMessageViewModel* answer = f.Vm->Messages()->At(2);
    EXPECT_FALSE(user->CanCopy());
    EXPECT_TRUE(action->CanCopy());
    EXPECT_FALSE(answer->CanCopy());
    f.Vm->CopyCommand()->Execute(QVariant::fromValue<QObject*>(action));
    f.Vm->CopyCommand()->Execute(QVariant::fromValue<QObject*>(answer));
    f.Vm->CopyTextCommand()->Execute(QString("SELECT 1"));
    f.Vm->CopyTextCommand()->Execute(QString());
    EXPECT_EQ(f.Copied, QStringList({"ran list_tables", "SELECT 1"}));
}

TEST(AssistantViewModel, RefreshFollowsTheSettingsAndTheKey)
{
    ConversationFixture f(true, false);
    EXPECT_FALSE(f.Vm->IsSetUp());
    EXPECT_EQ(f.Vm->Using(), "");
    f.SetUp(AssistantProvider::OpenAI, "gpt-x", "");
    f.Vm->Refresh();
    EXPECT_FALSE(f.Vm->IsSetUp()) << "no key yet";
    EXPECT_EQ(f.Vm->Using(), "OpenAI, gpt-x");
    f.Service.Secrets().Set(AssistantProvider::OpenAI, "sk");
    f.Vm->Refresh();
    EXPECT_TRUE(f.Vm->IsSetUp());
}

TEST(AssistantViewModel, ASettingsFileThatCannotBeReadLeavesItNotSetUpAndSaysWhyUntilItReadsAgain)
{
    for (const char* kind : {"a folder", "a socket"}) {
        SCOPED_TRACE(kind);
        Tessary::Tests::ShellAssistant::AssistantFixture f;
        const QString path = f.Service.Settings().Path();
        if (QByteArray(kind) == "a folder")
            f.Folder.Write("assistant.json/inside.txt", "x");
        else
            ASSERT_TRUE(MakeSocketAt(path));
        f.Service.Secrets().Set(AssistantProvider::Anthropic, "sk");

        Tessary::Desktop::ViewModels::AssistantViewModel vm(&f.Service, [] { return AssistantContext{}; }, nullptr,
                                                            std::nullopt);
        EXPECT_FALSE(vm.IsSetUp());
        EXPECT_EQ(vm.Using(), "");
        ASSERT_TRUE(vm.Error().has_value());
        EXPECT_TRUE(vm.Error()->contains(path)) << vm.Error()->toStdString();
        EXPECT_TRUE(vm.Error()->endsWith(u'.')) << vm.Error()->toStdString();
        EXPECT_TRUE(QFileInfo(path).exists() && !QFileInfo(path).isFile());

        // Once the file reads again the sentence goes; an ask's own failure would stay.
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
        f.Service.Settings().Save(AssistantSettings{AssistantProvider::Anthropic, std::nullopt, "claude-x"});
        vm.Refresh();
        EXPECT_TRUE(vm.IsSetUp());
        EXPECT_EQ(vm.Error(), std::nullopt);
        vm.SetError("Stopped.");
        vm.Refresh();
        EXPECT_EQ(vm.Error(), "Stopped.");
    }
}
