// The row grid: its first page at hand, pages read through the reader, tab and page races, ticks
// kept in the table's row choices, the column filter and the cut texts.
#include "Tessary.Rowsmith.Desktop/ViewModels/GridCellViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/GridColumnViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "platform/core/Exceptions.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/TaskCompletionSource.h"
#include "support/engine/ValueBuilders.h"
#include "support/qt/Pump.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace {

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Desktop::ViewModels;
using Tessary::Platform::Core::CancellationToken;
using Tessary::Platform::Mvvm::TaskCompletionSource;
using Tessary::Tests::PumpQueued;
using Testing::Int;

// Rows keyed by Id over the columns Id, A, B, C, D.
RowDifference RowOf(RowState state, int id)
{
    const DataRow values{Int(id), Int(id * 10), Int(id * 20), Int(id * 30), Int(id * 40)};
    RowDifference row{state, {Int(id)}, values, values, {}};
    if (state == RowState::OnlyInSource)
        row.Target.reset();
    if (state == RowState::OnlyInTarget)
        row.Source.reset();
    if (state == RowState::Different)
        row.Columns = {QStringLiteral("C")};
    return row;
}

QList<RowDifference> RowsOf(RowState state, int first, int count)
{
    QList<RowDifference> rows;
    for (int id = first; id < first + count; ++id)
        rows.append(RowOf(state, id));
    return rows;
}

// One reader call, answered when the test says.
struct ReadCall {
    QSet<RowState> States;
    int Skip = 0;
    int Take = 0;
    CancellationToken Token;
    TaskCompletionSource<RowPage> Answer;
};

class RowGridTest : public ::testing::Test {
protected:
    // 250 differing rows (the first 100 kept by the compare), 7 the same.
    std::unique_ptr<RowGridViewModel> Make(QList<RowDifference> first = RowsOf(RowState::Different, 1, 100), bool more = true,
                                           RowGridViewModel::Counts counts = {7, 250, 0, 0})
    {
        ColumnChangeCounts changes;
        changes.Set(QStringLiteral("C"), 250);
        auto calls = m_calls;
        RowGridViewModel::Reader reader = [calls](QSet<RowState> states, int skip, int take, CancellationToken token) {
            auto call = std::make_shared<ReadCall>();
            call->States = std::move(states);
            call->Skip = skip;
            call->Take = take;
            call->Token = std::move(token);
            calls->append(call);
            return Wait(call);
        };
        return std::make_unique<RowGridViewModel>(
            QStringList{"Id", "A", "B", "C", "D"}, QStringList{"Id"}, changes, counts, std::move(first), more, std::move(reader),
            &choices, [](const RowDifference& row) { return QString::number(std::get<qint64>(row.Key.at(0))); });
    }

    static QCoro::Task<RowPage> Wait(std::shared_ptr<ReadCall> call) { co_return co_await call->Answer.Task(); }

    QList<std::shared_ptr<ReadCall>>& Calls() { return *m_calls; }
    static void Answer(const std::shared_ptr<ReadCall>& call, QList<RowDifference> rows, bool more = false)
    {
        call->Answer.SetResult(RowPage{QStringLiteral("dbo.T"), std::move(rows), more});
        PumpQueued();
    }
    static QStringList Ids(RowGridViewModel& grid)
    {
        QStringList ids;
        for (GridRowViewModel* row : grid.Rows())
            ids.append(row->Id());
        return ids;
    }

    RowChoices choices;

private:
    std::shared_ptr<QList<std::shared_ptr<ReadCall>>> m_calls = std::make_shared<QList<std::shared_ptr<ReadCall>>>();
};

TEST_F(RowGridTest, ANewGridShowsTheKeptRowsAtOnceAndPagesThroughTheReader)
{
    auto grid = Make();
    QStringList labels;
    for (GridTabViewModel* tab : grid->Tabs())
        labels.append(tab->Label());
    EXPECT_EQ(labels, QStringList({"Differences (250)", "Different (250)", "Only in source (0)", "Only in target (0)", "Same (7)"}));
    EXPECT_EQ(grid->PageText(), QStringLiteral("Rows 1 to 100 of 250"));
    EXPECT_FALSE(grid->HasPrevious());
    EXPECT_TRUE(grid->HasMore());
    EXPECT_TRUE(Calls().isEmpty()) << "the first page of differences is never read again";

    grid->NextPageCommand()->Execute();
    ASSERT_EQ(Calls().size(), 1);
    EXPECT_EQ(Calls()[0]->States, (QSet<RowState>{RowState::Different, RowState::OnlyInSource, RowState::OnlyInTarget}));
    EXPECT_EQ(Calls()[0]->Skip, 100);
    EXPECT_EQ(Calls()[0]->Take, 100);
    EXPECT_TRUE(grid->IsLoading());
    EXPECT_EQ(grid->Rows().Count(), 100) << "the old rows stay while the page is read";
    Answer(Calls()[0], RowsOf(RowState::Different, 101, 100), true);
    EXPECT_EQ(grid->PageText(), QStringLiteral("Rows 101 to 200 of 250"));
    EXPECT_TRUE(grid->HasPrevious());
    EXPECT_FALSE(grid->IsLoading());
    EXPECT_EQ(grid->Rows()[0]->Id(), QStringLiteral("101"));

    grid->PreviousPageCommand()->Execute();
    PumpQueued();
    EXPECT_EQ(Calls().size(), 1) << "back at 0 on Differences: the kept rows again, without reading";
    EXPECT_EQ(grid->PageText(), QStringLiteral("Rows 1 to 100 of 250"));
    EXPECT_FALSE(grid->PreviousPageCommand()->CanExecute());
}

TEST_F(RowGridTest, AnEmptyTabSaysSoAndCannotPage)
{
    auto grid = Make();
    grid->SetSelectedTab(grid->Tabs()[2]);
    ASSERT_EQ(Calls().size(), 1);
    EXPECT_EQ(Calls()[0]->States, QSet<RowState>{RowState::OnlyInSource});
    EXPECT_EQ(Calls()[0]->Skip, 0);
    Answer(Calls()[0], {});
    EXPECT_EQ(grid->PageText(), QStringLiteral("No rows."));
    EXPECT_FALSE(grid->NextPageCommand()->CanExecute());
    EXPECT_FALSE(grid->PreviousPageCommand()->CanExecute());
    EXPECT_EQ(grid->AllTicked(), false);
    EXPECT_FALSE(grid->CanTickAll());
}

TEST_F(RowGridTest, OnlyTheLatestLoadShowsItsPageOrItsFailure)
{
    struct Case {
        const char* name;
        bool olderFails;
        bool olderFirst; // the older load's answer arrives before the newer one's
    };
    for (const Case c : {Case{"older page arrives last", false, false}, Case{"older page arrives first", false, true},
                         Case{"older load fails last", true, false}}) {
        SCOPED_TRACE(c.name);
        Calls().clear();
        auto grid = Make();
        grid->SetSelectedTab(grid->Tabs()[4]);     // Same
        grid->SetSelectedTab(grid->Tabs()[3]);     // then quickly Only in target
        ASSERT_EQ(Calls().size(), 2);
        EXPECT_TRUE(Calls()[0]->Token.stop_requested()) << "the newer load cancels the older";
        const auto older = [&] {
            if (c.olderFails)
                Calls()[0]->Answer.SetException(std::make_exception_ptr(Tessary::Platform::Core::InvalidOperationException(QStringLiteral("Late."))));
            else
                Calls()[0]->Answer.SetResult(RowPage{QStringLiteral("dbo.T"), RowsOf(RowState::Same, 1, 3), false});
            PumpQueued();
        };
        if (c.olderFirst)
            older();
        EXPECT_TRUE(grid->IsLoading()) << "only the latest load clears the flag";
        Answer(Calls()[1], RowsOf(RowState::OnlyInTarget, 500, 2));
        if (!c.olderFirst)
            older();
        EXPECT_EQ(Ids(*grid), QStringList({"500", "501"}));
        EXPECT_EQ(grid->Error(), std::nullopt);
        EXPECT_FALSE(grid->IsLoading());
    }
}

TEST_F(RowGridTest, AFailedReadKeepsThePageAndTheNextLoadClearsItsError)
{
    auto grid = Make();
    grid->NextPageCommand()->Execute();
    Calls()[0]->Answer.SetException(std::make_exception_ptr(Tessary::Platform::Core::InvalidOperationException(QStringLiteral("The server went away."))));
    PumpQueued();
    EXPECT_EQ(grid->Error(), QStringLiteral("The server went away."));
    EXPECT_EQ(grid->PageText(), QStringLiteral("Rows 1 to 100 of 250"));
    EXPECT_EQ(grid->Rows().Count(), 100);
    EXPECT_FALSE(grid->IsLoading());

    grid->NextPageCommand()->Execute();
    EXPECT_EQ(grid->Error(), std::nullopt) << "a new load clears the error";
    Answer(Calls()[1], RowsOf(RowState::Different, 101, 1), true);
    EXPECT_EQ(grid->PageText(), QStringLiteral("Rows 101 to 101 of 250"));

    grid->NextPageCommand()->Execute();
    Calls()[2]->Answer.SetException(std::make_exception_ptr(Tessary::Platform::Core::OperationCanceledException()));
    PumpQueued();
    EXPECT_EQ(grid->Error(), std::nullopt) << "a cancelled read shows nothing";
}

TEST_F(RowGridTest, OnlyChangedColumnsShowsTheKeyAndTheColumnsThatDiffer)
{
    auto grid = Make();
    const auto names = [&] {
        QStringList list;
        for (GridColumnViewModel* column : grid->Columns())
            list.append(column->Name());
        return list;
    };
    grid->SetOnlyChangedColumns(true);
    EXPECT_EQ(names(), QStringList({"Id", "C"}));
    ASSERT_EQ(grid->Rows()[0]->CellCount(), 2);
    EXPECT_EQ(grid->Rows()[0]->Cell(1).Source(), QStringLiteral("30")) << "a cell reads its value at the column's place";
    grid->SetOnlyChangedColumns(false);
    EXPECT_EQ(names(), QStringList({"Id", "A", "B", "C", "D"}));
    EXPECT_TRUE(Calls().isEmpty());
}

TEST_F(RowGridTest, TicksLiveInTheRowChoicesAcrossPages)
{
    auto grid = Make();
    grid->Rows()[0]->SetTicked(false);
    EXPECT_EQ(choices.SkipCount(), 1);
    EXPECT_FALSE(choices.IsDefault());
    EXPECT_EQ(grid->AllTicked(), std::nullopt);

    grid->NextPageCommand()->Execute();
    Answer(Calls()[0], RowsOf(RowState::Different, 101, 100));
    EXPECT_EQ(grid->AllTicked(), true);
    grid->PreviousPageCommand()->Execute();
    PumpQueued();
    EXPECT_FALSE(grid->Rows()[0]->Ticked()) << "still unticked after leaving the page and coming back";
    EXPECT_TRUE(grid->Rows()[1]->Ticked());
}

TEST_F(RowGridTest, AKindOfChangeTurnedOffDisablesItsRowsUntilTurnedOnAgain)
{
    QList<RowDifference> first = RowsOf(RowState::Different, 1, 2);
    first.append(RowsOf(RowState::OnlyInSource, 10, 2));
    first.append(RowOf(RowState::Same, 20));
    auto grid = Make(first, false, {1, 2, 2, 0});
    grid->Rows()[0]->SetTicked(false);
    grid->Rows()[2]->SetTicked(false);
    EXPECT_EQ(grid->AllTicked(), std::nullopt);

    QStringList ticked;
    QObject::connect(grid->Rows()[1], &GridRowViewModel::PropertyChanged,
                     [&](std::string_view name) { ticked.append(QString::fromLatin1(name.data(), qsizetype(name.size()))); });
    choices.SetUpdate(false);
    EXPECT_EQ(ticked, QStringList({"CanTick", "Ticked"}));
    EXPECT_FALSE(grid->Rows()[1]->CanTick());
    EXPECT_FALSE(grid->Rows()[1]->Ticked());
    EXPECT_EQ(grid->AllTicked(), std::nullopt) << "only the two rows only in source count now";
    grid->Rows()[1]->SetTicked(true);
    EXPECT_FALSE(grid->Rows()[1]->Ticked()) << "a row whose kind is not allowed takes no tick";

    choices.SetUpdate(true);
    EXPECT_FALSE(grid->Rows()[0]->Ticked()) << "the earlier ticks come back";
    EXPECT_TRUE(grid->Rows()[1]->Ticked());

    GridRowViewModel* same = grid->Rows()[4];
    EXPECT_FALSE(same->CanInclude());
    EXPECT_FALSE(same->Ticked());
    grid->SetAllTicked(false);  // from undetermined: every tickable row
    EXPECT_EQ(grid->AllTicked(), true);
    EXPECT_EQ(choices.SkipCount(), 0);
    grid->SetAllTicked(std::nullopt);  // from ticked, undetermined counts as false
    EXPECT_EQ(grid->AllTicked(), false);
    EXPECT_EQ(choices.SkipCount(), 4) << "the Same row is never among them";
}

TEST_F(RowGridTest, DetachCancelsTheLoadAndStopsFollowingTheChoices)
{
    auto grid = Make();
    grid->NextPageCommand()->Execute();
    int allTicked = 0;
    QObject::connect(grid.get(), &RowGridViewModel::PropertyChanged, [&](std::string_view name) { allTicked += name == "AllTicked"; });
    grid->Detach();
    EXPECT_TRUE(Calls()[0]->Token.stop_requested());
    choices.SetInsert(false);
    EXPECT_EQ(allTicked, 0);
    Answer(Calls()[0], RowsOf(RowState::Different, 101, 100));
    EXPECT_EQ(grid->PageText(), QStringLiteral("Rows 1 to 100 of 250")) << "the detached load's page is dropped";
    EXPECT_FALSE(grid->IsLoading());

    // A load that resumes after its grid is gone touches nothing.
    auto gone = Make();
    gone->NextPageCommand()->Execute();
    gone.reset();
    Answer(Calls()[1], RowsOf(RowState::Different, 101, 100));
    SUCCEED();
}

TEST(GridCellTest, ValuesTipsAndCuts)
{
    const QString sixty(60, u'x');
    const QString long61 = sixty + u'y';
    EXPECT_EQ(GridCellViewModel::Cut(sixty, 60), sixty);
    EXPECT_EQ(GridCellViewModel::Cut(long61, 60), sixty + QStringLiteral("... (61 characters)"));
    EXPECT_EQ(GridCellViewModel::Cut(QString(2500, u'z'), 2000), QString(2000, u'z') + QStringLiteral("... (2,500 characters)"));

    auto onlyTarget = std::make_shared<RowDifference>(
        RowDifference{RowState::OnlyInTarget, {Int(1)}, std::nullopt, DataRow{Int(1), DataValue()}, {}});
    const GridCellViewModel missing(onlyTarget, 1, QStringLiteral("Note"), false);
    EXPECT_FALSE(missing.HasSource());
    EXPECT_TRUE(missing.HasTarget());
    EXPECT_EQ(missing.Source(), QString());
    EXPECT_EQ(missing.Target(), QStringLiteral("NULL"));
    EXPECT_EQ(missing.Value(), QStringLiteral("NULL"));
    EXPECT_TRUE(missing.IsPair());

    auto changed = std::make_shared<RowDifference>(RowDifference{
        RowState::Different, {Int(1)}, DataRow{Int(1), Testing::Text(u"<b>x</b>")}, DataRow{Int(1), long61}, {"Note"}});
    const GridCellViewModel cell(changed, 1, QStringLiteral("Note"), false);
    EXPECT_TRUE(cell.IsDifferent());
    EXPECT_EQ(cell.Source(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(cell.Target(), sixty + QStringLiteral("... (61 characters)"));
    EXPECT_EQ(cell.Tip(), QStringLiteral("<b>x</b>\nto\n") + long61);
    const GridCellViewModel key(changed, 0, QStringLiteral("Id"), true);
    EXPECT_FALSE(key.IsDifferent());
    EXPECT_EQ(key.Tip(), QStringLiteral("1"));
    EXPECT_EQ(key.Width(), 140);
    EXPECT_EQ(cell.Width(), 280);
}

TEST(GridColumnTest, Detail)
{
    EXPECT_EQ(GridColumnViewModel(QStringLiteral("Id"), true, 3).Detail(), QStringLiteral("key"));
    EXPECT_EQ(GridColumnViewModel(QStringLiteral("A"), false, 0).Detail(), QStringLiteral("source | target"));
    EXPECT_EQ(GridColumnViewModel(QStringLiteral("A"), false, 1).Detail(), QStringLiteral("source | target, 1 differs"));
    EXPECT_EQ(GridColumnViewModel(QStringLiteral("A"), false, 1234).Detail(), QStringLiteral("source | target, 1,234 differ"));
}

} // namespace
