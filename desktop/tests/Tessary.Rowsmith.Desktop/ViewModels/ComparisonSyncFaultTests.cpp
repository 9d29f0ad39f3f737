// A sync against a target that fails at one step: the connection dropped before or after the
// server's answer, the commit's word and then a drop, a server that works for long (a stall the
// test releases), and the user's Cancel at each step. Each row checks what the target holds, what
// the pane and the outcome record say, whether the kept script is there, and that the comparison
// is left idle, so the window can close.
#include "ComparisonWriteFixture.h"

#include "platform/mvvm/AsyncRelayCommand.h"

#include <QDirIterator>
#include <QFile>

#include <map>
#include <mutex>

namespace Tessary::Tests::Comparison {
namespace {

// The point of a sync at which the server misbehaves. CompareAfter comes once the commit is done,
// so a fault there can no longer change what the target holds.
enum class Step { Backup, Batch, Commit, CompareAfter };
// Some of these look alike from one side. CommittedThenDropped and DroppedBeforeCommitting send
// the client the same bare disconnect and differ only in what the target keeps. Stalled and
// StalledAndCancelled are the same to the server and differ in whether the test presses Cancel.
enum class Fault {
    Answered,
    DroppedAfterTheAnswer,
    WordThenDropped,       // the commit's ENVCHANGE reached the client, then the connection dropped
    CommittedThenDropped,  // the server committed and dropped before any answer
    DroppedBeforeCommitting,
    Refused,
    Stalled,               // works for as long as the test likes (a 35-second commit, a long batch)
    StalledAndCancelled,
};

// One row of the table, filled by position, so a new field belongs at the end with a default or
// every row must change.
struct Case {
    const char* name;
    Step step;
    Fault fault;
    SyncOutcome::Kind kind;
    int held;            // changes the target holds afterwards
    bool kept;           // the kept script is there
    QString says;        // how the pane's Message (Error for a failure) begins
    bool compared;       // the compare afterwards ran to its end
    bool compareCancelled = false;
};

// GoogleTest finds this by the argument's type and prints the row's name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// These texts and the Cases table are set up at run time in the order they stand in, so the texts
// must stay above the table that copies them.
const QString Synced = QStringLiteral("Synced tgt: 0 deleted, 1 updated and 0 added in 1 table.");
const QString RolledBack = QStringLiteral("The sync failed and was rolled back, so the target is as it was: ");
const QString Cancelled = QStringLiteral("Cancelled. Nothing was changed.");

// The two Unconfirmed rows hold 1 and 0 changes yet expect the same text, because the client
// cannot tell them apart. Cancelling during the commit still ends as Synced, and the cancel then
// falls on the compare afterwards. In the Batch row, CommittedThenDropped means no more than a
// drop without an answer: no commit was sent yet, so nothing is held.
const Case Cases[] = {
    {"CommitAnswered", Step::Commit, Fault::Answered, SyncOutcome::Kind::Synced, 1, true, Synced, true},
    {"CommitDroppedAfterTheAnswer", Step::Commit, Fault::DroppedAfterTheAnswer, SyncOutcome::Kind::Synced, 1, true, Synced,
     true},
    {"CommitsWordThenDropped", Step::Commit, Fault::WordThenDropped, SyncOutcome::Kind::Synced, 1, true, Synced, true},
    {"CommittedThenDroppedBeforeAnyAnswer", Step::Commit, Fault::CommittedThenDropped, SyncOutcome::Kind::Unconfirmed, 1, true,
     SyncOutcome::UnconfirmedText(), true},
    {"DroppedBeforeTheServerCommitted", Step::Commit, Fault::DroppedBeforeCommitting, SyncOutcome::Kind::Unconfirmed, 0, true,
     SyncOutcome::UnconfirmedText(), true},
    {"CommitRefused", Step::Commit, Fault::Refused, SyncOutcome::Kind::Failed, 0, false, RolledBack, false},
    {"CommitAnsweringAfter35Seconds", Step::Commit, Fault::Stalled, SyncOutcome::Kind::Synced, 1, true, Synced, true},
    {"CancelWhileTheCommitRuns", Step::Commit, Fault::StalledAndCancelled, SyncOutcome::Kind::Synced, 1, true, Synced, false,
     true},
    {"BatchDroppedBeforeTheAnswer", Step::Batch, Fault::CommittedThenDropped, SyncOutcome::Kind::Failed, 0, false, RolledBack,
     false},
    {"BatchRunningLong", Step::Batch, Fault::Stalled, SyncOutcome::Kind::Synced, 1, true, Synced, true},
    {"CancelAtABatch", Step::Batch, Fault::StalledAndCancelled, SyncOutcome::Kind::Cancelled, 0, false, Cancelled, false},
    {"CancelDuringTheBackup", Step::Backup, Fault::StalledAndCancelled, SyncOutcome::Kind::Cancelled, 0, false, Cancelled,
     false},
    {"CompareAfterRunningLong", Step::CompareAfter, Fault::Stalled, SyncOutcome::Kind::Synced, 1, true, Synced, true},
    {"CancelDuringTheCompareAfter", Step::CompareAfter, Fault::StalledAndCancelled, SyncOutcome::Kind::Synced, 1, true, Synced,
     false, true},
};

// The target's transaction as SQL Server keeps it: changes count once their transaction commits;
// a rollback or a dropped connection leaves none of them.
struct TransactionalTarget {
    // Guards the fields below, which the server's handlers write and the test reads through Held.
    std::mutex lock;
    // Keyed by connection so that a commit takes over only the changes sent on its own connection.
    std::map<int, QStringList> pending; // by connection
    QStringList committed;
    // Lets the handler for the compare afterwards tell its SELECT from earlier reads of the same
    // table.
    bool commitSeen = false;

    // Counts committed statements. Changes of a dropped connection may stay in pending, but they
    // are never counted, which has the same effect as a rollback.
    int Held()
    {
        const std::lock_guard guard(lock);
        return static_cast<int>(committed.size());
    }
};

class ComparisonSyncFaultTest : public ComparisonWriteFixture, public ::testing::WithParamInterface<Case> {
protected:
    // Looks only at how the batch begins, so a change statement behind any other leading text
    // would not be counted.
    static bool Changes(const Tds::Request& r)
    {
        return r.kind == Tds::Request::Kind::Batch
            && (r.text.startsWith(u"UPDATE") || r.text.startsWith(u"INSERT") || r.text.startsWith(u"DELETE"));
    }

    // Adds a healthy server's answer to the response.
    using Answer = std::function<void(Tds::Response&)>;

    // The response of the step that fails; the others answer as a healthy server does.
    Tds::Response Faulty(const Answer& answer) const
    {
        // Calls are added in the order the client is to meet them: a Disconnect after the answer
        // lets the answer out first, and a Stall before it holds the answer back until the test
        // releases it.
        Tds::Response response;
        switch (GetParam().fault) {
        case Fault::Answered:
            answer(response);
            break;
        case Fault::DroppedAfterTheAnswer:
            answer(response);
            response.Disconnect();
            break;
        case Fault::WordThenDropped:
            // Sends the commit's transaction change without the closing Done, so the client has
            // the server's word but not a finished answer.
            response.CommitTransaction().Disconnect();
            break;
        case Fault::CommittedThenDropped:
        // Both drop in silence. Whether the changes were kept is decided in the commit handler of
        // Arrange, not here.
        case Fault::DroppedBeforeCommitting:
            response.Disconnect();
            break;
        case Fault::Refused:
            response.Error(3930, QStringLiteral("The current transaction cannot be committed and cannot support operations."), 16)
                .Done(0, Tds::DoneStatus::Error);
            break;
        case Fault::Stalled:
        case Fault::StalledAndCancelled:
            response.Stall(stall);
            answer(response);
            break;
        }
        return response;
    }

    static Tds::Response Healthy(const Answer& answer)
    {
        Tds::Response response;
        answer(response);
        return response;
    }

    // Puts the faulty handlers in place. Call it after Compared, so that the first compare meets a
    // healthy server. A handler that returns nullopt leaves the request to others.
    void Arrange()
    {
        const Step step = GetParam().step;
        server.On([this, step](const Tds::Request& r) -> std::optional<Tds::Response> {
            if (!Changes(r))
                return std::nullopt;
            {
                const std::lock_guard guard(target.lock);
                // The change is noted before any answer, even when the answer is a drop. That does
                // no harm to the count, since only a COMMIT moves it to committed.
                target.pending[r.connection].append(r.text);
            }
            const Answer done = [](Tds::Response& response) { response.Done(1); };
            return step == Step::Batch ? Faulty(done) : Healthy(done);
        });
        server.On([this, step](const Tds::Request& r) -> std::optional<Tds::Response> {
            if (r.kind != Tds::Request::Kind::Transaction)
                return std::nullopt;
            const std::lock_guard guard(target.lock);
            // A rollback only empties the connection's list here. It then falls to the nullopt
            // below, so its answer comes from elsewhere.
            if (r.text == u"ROLLBACK")
                target.pending[r.connection].clear();
            if (r.text != u"COMMIT")
                return std::nullopt;
            const Fault fault = GetParam().fault;
            // Settles what the target keeps, apart from what the client is told. Commit with
            // Refused gives false and leaves 0 held; Commit with CommittedThenDropped gives true
            // and leaves 1 held, though the client hears nothing. For other steps a COMMIT that
            // arrives goes through.
            const bool commits = step != Step::Commit || (fault != Fault::Refused && fault != Fault::DroppedBeforeCommitting);
            if (commits) {
                target.committed.append(target.pending[r.connection]);
                target.pending[r.connection].clear();
                target.commitSeen = true;
            }
            const Answer committed = [](Tds::Response& response) { response.CommitTransaction().Done(); };
            return step == Step::Commit ? Faulty(committed) : Healthy(committed);
        });
        if (step == Step::Backup)
            server.On([this](const Tds::Request& r) -> std::optional<Tds::Response> {
                if (!r.text.startsWith(u"BACKUP DATABASE [tgt]"))
                    return std::nullopt;
                return Faulty([](Tds::Response& response) { response.Done(); });
            });
        if (step == Step::CompareAfter)
            server.On([this](const Tds::Request& r) -> std::optional<Tds::Response> {
                {
                    // Reads of dbo.A also happen before the commit, so without commitSeen the
                    // fault could strike too early. The inner block lets go of the lock before the
                    // response is built.
                    const std::lock_guard guard(target.lock);
                    if (!target.commitSeen || !r.text.startsWith(u"SELECT") || !r.text.contains(u"[dbo].[A]"))
                        return std::nullopt;
                }
                return Faulty([](Tds::Response& response) {
                    response.ResultSet(
                        {Tds::Column::Int(QStringLiteral("Id")), Tds::Column::NVarChar(QStringLiteral("Title"), 50).Nullable()},
                        {{1, "x"}, {2, "y"}});
                });
            });
    }

    bool AnyTemporaryFile() const
    {
        QDirIterator files(folder.Path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            if (files.next().endsWith(u".tmp"))
                return true;
        return false;
    }

    // An Attention is what a TDS client sends to break off a running request, on a cancel or a
    // time-out. A row that only stalls must show none.
    bool Attended() const
    {
        for (const auto& r : server.Requests())
            if (r.kind == Tds::Request::Kind::Attention)
                return true;
        return false;
    }

    // Shared between the server's response and the test: the response waits on it, while the test
    // asks Reached and calls Release.
    std::shared_ptr<Tds::Stall> stall = std::make_shared<Tds::Stall>();
    TransactionalTarget target;
};

TEST_P(ComparisonSyncFaultTest, TheSyncSaysTrulyWhatHappenedAndLeavesTheComparisonFreeToClose)
{
    const Case& c = GetParam();
    auto vm = Compared();
    Arrange();
    const QString kept = folder.File(QStringLiteral("kept"));
    Confirm([&](SyncChoicesViewModel& choices) {
        // The backup is switched on only for the rows that fail in it, so the other rows go
        // straight to the changes.
        choices.SetBackUp(c.step == Step::Backup);
        choices.SetKeepScript(true);
        choices.SetScriptFolder(kept);
        choices.SetScriptName(QStringLiteral("copy"));
    });
    // Kept to compare with the match after the sync: a finished compare puts a new one in its
    // place, while a cancelled or skipped one leaves this.
    const auto before = vm->Match();
    Platform::Mvvm::Command* cancel = vm->CompareCancelCommand();

    bool done = false;
    // The coroutine uses its captures through this lambda object, so the lambda needs a name and
    // must outlive the run. Calling a temporary one would leave the captures dangling after the
    // first suspension.
    const auto sync = [&]() -> QCoro::Task<> {
        co_await vm->SyncCommand()->ExecuteAsync();
        done = true;
    };
    QCoro::Task<> running = sync();
    if (c.fault == Fault::Stalled || c.fault == Fault::StalledAndCancelled) {
        // Cancel must fall while the server is inside the chosen step. Acting before the stall is
        // reached would test some earlier step instead.
        ASSERT_TRUE(PumpUntil([&] { return stall->Reached(); }));
        PumpQueued();
        EXPECT_EQ(vm->IsSyncing(), c.step != Step::CompareAfter) << "the window may close once the outcome is known";
        EXPECT_TRUE(vm->IsBusy());
        EXPECT_TRUE(cancel->CanExecute()) << "the pane's Cancel works at every step";
        if (c.fault == Fault::StalledAndCancelled) {
            cancel->Execute();
            PumpQueued();
            EXPECT_FALSE(cancel->CanExecute()) << "asked once";
            if (c.step == Step::Commit) {
                EXPECT_TRUE(vm->IsSyncing()) << "a commit on its way runs to its outcome";
            }
        }
        // Needed after a Cancel too: a commit is waited for to its outcome, and that cannot come
        // while the server is held.
        stall->Release();
    }
    ASSERT_TRUE(PumpUntil([&] { return done; }, 20000));

    ASSERT_TRUE(vm->LastSync().has_value());
    const SyncOutcome& outcome = *vm->LastSync();
    EXPECT_EQ(outcome.What, c.kind);
    EXPECT_EQ(target.Held(), c.held) << "changes the target holds";
    const QString path = kept + QStringLiteral("/copy.sql");
    EXPECT_EQ(QFile::exists(path), c.kept) << "the kept script";
    EXPECT_FALSE(AnyTemporaryFile());
    // Checked both ways, so a row that expects no compare also fails if one ran to its end.
    EXPECT_EQ(vm->Match() != before, c.compared) << "the compare afterwards ran";

    if (c.kind == SyncOutcome::Kind::Failed) {
        ASSERT_TRUE(vm->Error().has_value());
        EXPECT_TRUE(vm->Error()->startsWith(c.says)) << vm->Error()->toStdString();
        EXPECT_EQ(outcome.Error, vm->Error());
        EXPECT_EQ(vm->Message(), std::nullopt);
    } else {
        // An unconfirmed commit comes through here as well: the pane shows it as a message and not
        // as an error, because the sync may have succeeded.
        ASSERT_TRUE(vm->Message().has_value());
        EXPECT_TRUE(vm->Message()->startsWith(c.says)) << vm->Message()->toStdString();
        EXPECT_EQ(outcome.Message, vm->Message());
        EXPECT_EQ(vm->Error(), std::nullopt);
        EXPECT_EQ(outcome.CompareError, std::nullopt);
        if (c.kept) {
            EXPECT_TRUE(vm->Message()->contains(QStringLiteral(" Kept its script in ") + path + u'.'));
        }
        EXPECT_EQ(vm->Message()->contains(u"The compare afterwards was cancelled"), c.compareCancelled)
            << vm->Message()->toStdString();
    }
    // The outcome record differs from the pane at this point: for Unconfirmed it has an Error
    // although the pane's Error is empty.
    EXPECT_EQ(outcome.Error.has_value(), c.kind == SyncOutcome::Kind::Failed || c.kind == SyncOutcome::Kind::Unconfirmed);
    if (c.kind == SyncOutcome::Kind::Unconfirmed) {
        EXPECT_EQ(outcome.Error, SyncOutcome::UnconfirmedText());
    }
    if (c.fault == Fault::Stalled) {
        EXPECT_FALSE(Attended()) << "no time-out fired while the server worked";
    }

    // Whatever the fault was, the comparison must end idle with nothing left to cancel, or the
    // window could not close.
    EXPECT_FALSE(vm->IsSyncing());
    EXPECT_FALSE(vm->IsBusy());
    EXPECT_FALSE(cancel->CanExecute());
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(FaultAtStep, ComparisonSyncFaultTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Tessary::Tests::Comparison
