// The compare of an open comparison over scripted databases: progress, the password wrapper,
// cancellation and failures that keep the earlier results, closing, and the page reader.
#include "ComparisonFixture.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "platform/core/Exceptions.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "sql-access/SqlPasswordRequiredException.h"

#include <QPointer>
#include <QThreadPool>

#include <thread>

namespace Tessary::Tests::Comparison {
namespace {

using Rowsmith::RowState;
using Rowsmith::Desktop::ViewModels::TableResultViewModel;
using Rowsmith::Desktop::Services::SqlPasswordAnswer;

// Holds the schema read of the source until released, so a test can act while a compare runs.
class Gate {
public:
    void Enter()
    {
        entered = true;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::atomic<bool> entered = false;
    std::atomic<bool> released = false;
};

class ComparisonCompareTest : public ComparisonFixture {
protected:
    // Holds every compare at the source's schema read until the gate opens.
    void HoldAt(Gate& gate)
    {
        sql->onSchema = [&gate](const SqlTarget& side) {
            if (side.Database == u"src")
                gate.Enter();
        };
    }

    // Lets the open comparison's compare run, then ends it by cancelling or releasing.
    static void Release(Gate& gate) { gate.released = true; }
};

TEST_F(ComparisonCompareTest, CompareShowsItsStepsInOrderAndKeepsAHundredRowsATable)
{
    using namespace Rowsmith::Testing;
    QList<Rowsmith::DataRow> source, target;
    for (int id = 1; id <= 150; ++id) {
        source.append(Row({Int(id), Text(u"new")}));
        target.append(Row({Int(id), Text(u"old")}));
    }
    sql->source.Answer(source);
    sql->target.Answer(target);
    ComparisonViewModel vm(services, Saved());
    auto progress = std::make_shared<QList<std::optional<QString>>>();
    QObject::connect(&vm, &ComparisonViewModel::PropertyChanged, [&](std::string_view name) {
        if (name == "Progress")
            progress->append(vm.Progress());
    });

    Run(vm.CompareAsync({}));

    EXPECT_EQ(*progress, (QList<std::optional<QString>>{QStringLiteral("Reading src and tgt"), QStringLiteral("Comparing dbo.A (1 of 2)"),
                                                        QStringLiteral("Comparing dbo.B (2 of 2)"), std::nullopt}));
    EXPECT_FALSE(vm.IsBusy());
    EXPECT_EQ(vm.Error(), std::nullopt);
    ASSERT_TRUE(vm.Match());
    EXPECT_EQ(vm.Compared(), vm.Saved());
    ASSERT_EQ(vm.Tables().Count(), 1);
    const auto* grid = vm.Tables()[0]->Grid();
    EXPECT_EQ(grid->FirstRows().size(), 100) << "the compare keeps a hundred rows; the grid reads the rest";
    EXPECT_TRUE(grid->FirstMore());
    EXPECT_EQ(vm.Summary(), QStringLiteral("1 table differs, 1 the same. Tick the tables to sync."));
}

TEST_F(ComparisonCompareTest, ATableThatFailsInsideTheEngineShowsItsErrorAndTheOthersAreCompared)
{
    using namespace Rowsmith::Testing;
    sql->source.Answer(Failing({Row({Int(1), Text(u"x")})}, 0, QStringLiteral("Conversion failed when converting the nvarchar value 'secret' to data type int.")));
    sql->source.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"x")})});
    ComparisonViewModel vm(services, Saved());

    Run(vm.CompareAsync({}));

    ASSERT_EQ(vm.Tables().Count(), 2);
    const auto* failed = vm.Tables()[0];
    EXPECT_EQ(failed->Result(), QStringLiteral("failed"));
    EXPECT_EQ(failed->Counts(), QStringLiteral("Could not be compared."));
    EXPECT_EQ(failed->Grid(), nullptr);
    ASSERT_TRUE(failed->Error());
    EXPECT_FALSE(failed->Error()->contains(u"secret")) << "row values are taken out of server errors";
    EXPECT_EQ(vm.Tables()[1]->Result(), QStringLiteral("differs"));
    EXPECT_EQ(vm.Summary(), QStringLiteral("1 table differs, 0 the same, 1 could not be compared. Tick the tables to sync."));
}

TEST_F(ComparisonCompareTest, PasswordWrapper)
{
    const QString refusal = QStringLiteral("SQL Server refused the password for sa on srv. Enter it again.");
    struct Case {
        const char* name;
        int answers;  // prompts answered before one is cancelled
        int refusals; // schema reads the server refuses, the keeper forgetting the password each time
        std::optional<QString> error;
        QStringList prompts;
    };
    const QStringList firstThenReason{QStringLiteral("AskPassword srv|sa|-"), QStringLiteral("AskPassword srv|sa|") + refusal};
    const QList<Case> cases = {
        {"first prompt cancelled", 0, 0, QStringLiteral("No password was given, so nothing was compared."), {"AskPassword srv|sa|-"}},
        {"refused, then asked with the reason and accepted", 2, 1, std::nullopt, firstThenReason},
        {"refused, then the second prompt cancelled", 1, 1, QStringLiteral("No password was given, so nothing was compared."), firstThenReason},
        {"refused twice", 2, 2, refusal, firstThenReason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows.Calls.clear();
        windows.Passwords.clear();
        for (int i = 0; i < c.answers; ++i)
            windows.Passwords.append(SqlPasswordAnswer{QStringLiteral("pw%1").arg(i), false});
        auto refusals = std::make_shared<std::atomic<int>>(c.refusals);
        sql->onSchema = [this, refusals](const SqlTarget&) {
            if (refusals->fetch_sub(1) > 0) {
                passwords.Forget(QStringLiteral("srv"), QStringLiteral("sa"));
                throw Sql::SqlPasswordRequiredException(QStringLiteral("srv"), QStringLiteral("sa"), true);
            }
        };
        ComparisonViewModel vm(services, Saved(SqlSignIn::SqlLogin));

        Run(vm.CompareAsync({}));

        EXPECT_EQ(windows.Calls, c.prompts);
        EXPECT_EQ(vm.Error(), c.error);
        EXPECT_EQ(vm.Match() != nullptr, !c.error);
        EXPECT_FALSE(vm.IsBusy());
        passwords.Forget(QStringLiteral("srv"), QStringLiteral("sa"));
    }
}

TEST_F(ComparisonCompareTest, CancelAndFailureKeepTheEarlierResults)
{
    OneRowDiffers();
    ComparisonViewModel vm(services, Saved());
    Run(vm.CompareAsync({}));
    const auto match = vm.Match();
    TableResultViewModel* shown = vm.Tables()[0];
    const auto summary = vm.Summary();

    Gate gate;
    HoldAt(gate);
    auto running = vm.CompareCommand()->ExecuteAsync();
    ASSERT_TRUE(PumpUntil([&] { return gate.entered.load(); }));
    EXPECT_TRUE(vm.IsBusy());
    EXPECT_FALSE(vm.CompareCommand()->CanExecute()) << "no second compare while one runs";
    vm.CompareCancelCommand()->Execute();
    Release(gate);
    QCoro::waitFor(std::move(running));

    EXPECT_EQ(vm.Message(), QStringLiteral("Cancelled. Nothing was compared."));
    EXPECT_EQ(vm.Error(), std::nullopt);
    EXPECT_EQ(vm.Match(), match);
    EXPECT_EQ(vm.Tables()[0], shown);
    EXPECT_EQ(vm.Summary(), summary);
    EXPECT_FALSE(vm.IsBusy());
    EXPECT_EQ(vm.Progress(), std::nullopt);

    sql->onSchema = {};
    sql->failOpen = {QStringLiteral("tgt")};
    Run(vm.CompareAsync({}));
    EXPECT_EQ(vm.Error(), QStringLiteral("Can not open tgt."));
    EXPECT_EQ(vm.Message(), QStringLiteral("Cancelled. Nothing was compared.")) << "a compare leaves Message alone";
    EXPECT_EQ(vm.Match(), match);
    EXPECT_EQ(vm.Tables()[0], shown);

    sql->failOpen.clear();
    Run(vm.CompareAsync({}));
    EXPECT_EQ(vm.Error(), std::nullopt) << "the next compare clears the error";
    EXPECT_NE(vm.Match(), match);
}

TEST_F(ComparisonCompareTest, AClosedComparisonCancelsItsCompareAndGoesOnceItEnds)
{
    Gate gate;
    HoldAt(gate);
    QPointer<ComparisonViewModel> vm = new ComparisonViewModel(services, Saved());
    std::optional<QString> message;
    QObject::connect(vm.data(), &ComparisonViewModel::PropertyChanged, [&](std::string_view name) {
        if (name == "Message")
            message = vm->Message();
    });
    vm->CompareCommand()->Execute();
    ASSERT_TRUE(PumpUntil([&] { return gate.entered.load(); }));

    vm->Close();
    PumpQueued();
    EXPECT_FALSE(vm.isNull()) << "its compare still runs";
    Release(gate);

    EXPECT_TRUE(PumpUntil([&] { return vm.isNull(); }));
    EXPECT_EQ(message, QStringLiteral("Cancelled. Nothing was compared."));
    EXPECT_EQ(sql->log->Seen().count(QStringLiteral("schema tgt")), 0) << "the cancelled compare read no further";
}

TEST_F(ComparisonCompareTest, AClosedComparisonOpensNoPromptAndStartsNoWork)
{
    // Closed while its password prompt is open: the answer is kept, nothing is read.
    QPointer<ComparisonViewModel> vm = new ComparisonViewModel(services, Saved(SqlSignIn::SqlLogin));
    windows.Passwords = {SqlPasswordAnswer{QStringLiteral("pw"), false}};
    windows.OnPassword = [&] { vm->Close(); };
    vm->CompareCommand()->Execute();
    EXPECT_TRUE(PumpUntil([&] { return vm.isNull(); }));
    EXPECT_EQ(windows.Calls, QStringList({"AskPassword srv|sa|-"}));
    EXPECT_TRUE(sql->log->Seen().isEmpty()) << "no database was touched";

    // Closed before: its compare does nothing and its page reads are cancelled.
    QPointer<ComparisonViewModel> closed = new ComparisonViewModel(services, Saved(SqlSignIn::SqlLogin));
    closed->Close();
    // Both start and end before any event is handled, so the object is still there.
    auto compare = closed->CompareAsync({});
    EXPECT_TRUE(compare.isReady());
    EXPECT_FALSE(closed->IsBusy());
    bool cancelled = false;
    [](QCoro::Task<Rowsmith::RowPage> read, bool& cancelled) -> QCoro::Task<> {
        try {
            co_await std::move(read);
        } catch (const Platform::Core::OperationCanceledException&) {
            cancelled = true;
        }
    }(closed->ReadRowsAsync(Saved(), MatchOf({}), QStringLiteral("dbo.A"), {RowState::Same}, 0, 100, {}), cancelled);
    EXPECT_TRUE(cancelled) << "the page read ends as cancelled, which the grid shows as nothing";
    EXPECT_EQ(windows.Calls.size(), 1);
    EXPECT_TRUE(sql->log->Seen().isEmpty());
    EXPECT_TRUE(PumpUntil([&] { return closed.isNull(); })) << "nothing ran, so it goes at once";
    EXPECT_TRUE(sql->log->Seen().isEmpty());
}

TEST_F(ComparisonCompareTest, AViewModelDeletedDuringItsCompareTakesNoLateProgress)
{
    Gate gate;
    HoldAt(gate);
    auto* vm = new ComparisonViewModel(services, Saved());
    vm->CompareCommand()->Execute();
    ASSERT_TRUE(PumpUntil([&] { return gate.entered.load(); }));
    delete vm;
    Release(gate);
    // The work posts its remaining steps and its end to an object that is gone. Its end is posted
    // before its pool thread goes idle and must run before the test ends, or the suspended frames
    // outlive the test; the log the worker writes is read only then.
    EXPECT_TRUE(PumpUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    PumpQueued();
    EXPECT_TRUE(sql->log->Seen().contains(QStringLiteral("close src")));
}

TEST_F(ComparisonCompareTest, PageReaderReadsTheTableWithItsSavedFilter)
{
    using namespace Rowsmith::Testing;
    OneRowDiffers();
    SavedComparison saved = Saved();
    saved.Where.Set(QStringLiteral("DBO.A"), QStringLiteral("Id > 0"));
    ComparisonViewModel vm(services, saved);
    Run(vm.CompareAsync({}));
    ASSERT_EQ(vm.Tables().Count(), 1);
    const auto* grid = vm.Tables()[0]->Grid();

    sql->log->Statements.clear();
    sql->source.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"x")}), Row({Int(2), Text(u"y")}), Row({Int(3), Text(u"s")})});
    sql->target.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"x")}), Row({Int(2), Text(u"z")})});
    const Rowsmith::RowPage page = QCoro::waitFor(grid->RowReader()({RowState::OnlyInSource, RowState::Different}, 1, 100, {}));

    ASSERT_EQ(page.Rows.size(), 1) << "skips the first differing row";
    EXPECT_EQ(page.Rows[0].State, RowState::OnlyInSource);
    EXPECT_FALSE(page.More);
    ASSERT_EQ(sql->log->Statements.size(), 2);
    EXPECT_TRUE(sql->log->Statements[0].contains(QStringLiteral("Id > 0"))) << sql->log->Statements[0].toStdString();
    EXPECT_TRUE(windows.Calls.isEmpty()) << "a page read asks for no password";
}

TEST_F(ComparisonCompareTest, ScriptSyncAndChoiceCommandsFollowTheirConditions)
{
    OneRowDiffers();
    ComparisonViewModel vm(services, Saved());
    EXPECT_FALSE(vm.ShowScriptCommand()->CanExecute()) << "no match yet";
    EXPECT_FALSE(vm.OpenScriptCommand()->CanExecute()) << "no script saved yet";
    Run(vm.CompareAsync({}));
    vm.SetScriptPath(QStringLiteral("/tmp/x.sql"));

    EXPECT_TRUE(vm.CanWrite()) << "not busy, a match, a ticked table";
    EXPECT_TRUE(vm.HasScript());
    EXPECT_TRUE(vm.CanChoose());
    EXPECT_TRUE(vm.ShowScriptCommand()->CanExecute());
    EXPECT_TRUE(vm.SaveScriptCommand()->CanExecute());
    EXPECT_TRUE(vm.SyncCommand()->CanExecute());
    EXPECT_TRUE(vm.OpenScriptCommand()->CanExecute());
    EXPECT_TRUE(vm.Tables()[0]->ChooseKeyCommand()->CanExecute());
    EXPECT_TRUE(vm.Tables()[0]->ChooseFilterCommand()->CanExecute());

    vm.Tables()[0]->SetIsChecked(false);
    EXPECT_FALSE(vm.CanWrite());
    EXPECT_FALSE(vm.SyncCommand()->CanExecute());
}

} // namespace
} // namespace Tessary::Tests::Comparison
