// Building the shown results from a compare's answer: summary, selection, ticks and row choices
// kept across compares, and when the old results go.
#include "ComparisonFixture.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/SkipViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"

#include <QPointer>

namespace Tessary::Tests::Comparison {
namespace {

using Rowsmith::Desktop::ViewModels::TableResultViewModel;

class ComparisonResultsTest : public ComparisonFixture {
protected:
    ComparisonViewModel vm{services, Saved()};

    // Shows a compare of the given tables, each paired as dbo.<name> keyed on Id.
    void Show(QList<TableComparison> tables, QList<Rowsmith::TableSkip> skipped = {},
              std::function<TablePair(const QString&)> pairOf = [](const QString& name) { return Pair(name); })
    {
        QList<TablePair> pairs;
        for (const TableComparison& table : tables)
            pairs.append(pairOf(table.Table));
        DataComparison comparison;
        comparison.Tables = std::move(tables);
        comparison.Skipped = std::move(skipped);
        vm.Show(MatchOf(pairs), comparison, vm.Saved());
    }

    TableResultViewModel* Named(const QString& name)
    {
        for (TableResultViewModel* result : vm.Tables())
            if (result->Name() == name)
                return result;
        return nullptr;
    }

    QStringList Names()
    {
        QStringList names;
        for (TableResultViewModel* result : vm.Tables())
            names.append(result->Name());
        return names;
    }
};

TEST_F(ComparisonResultsTest, DifferingAndFailedTablesGetResultsIdenticalOnesOnlyCount)
{
    const QString keyReason = QStringLiteral("It has no primary key or unique index to match rows by. Choose its key columns.");
    Show({Result("dbo.A", 2), Result("dbo.B", 0), Result("dbo.C", 0, 0, 0, QStringLiteral("It broke.")), Result("dbo.D", 0, 1)},
         {{QStringLiteral("dbo.E"), keyReason}});

    EXPECT_EQ(Names(), QStringList({"dbo.A", "dbo.C", "dbo.D"}));
    EXPECT_NE(Named("dbo.A")->Grid(), nullptr);
    EXPECT_EQ(Named("dbo.C")->Grid(), nullptr) << "a failed table gets no grid";
    ASSERT_EQ(vm.Skipped().Count(), 1);
    EXPECT_EQ(vm.Skipped()[0]->Reason(), keyReason);
    EXPECT_TRUE(vm.HasSkipped());
    EXPECT_FALSE(vm.NothingDiffers());
    EXPECT_EQ(vm.SelectedTable(), Named("dbo.A"));
    EXPECT_EQ(vm.Summary(), QStringLiteral("2 tables differ, 1 the same, 1 could not be compared, 1 left out. Tick the tables to sync."));
}

TEST_F(ComparisonResultsTest, SummaryLine)
{
    struct Case {
        const char* name;
        QList<TableComparison> tables;
        const char* summary;
        bool nothingDiffers;
    };
    const QList<Case> cases = {
        {"every table identical", {Result("dbo.A", 0), Result("dbo.B", 0)}, "0 tables differ, 2 the same.", true},
        {"one table differs", {Result("dbo.A", 0, 0, 3)}, "1 table differs, 0 the same. Tick the tables to sync.", false},
        {"only a failure", {Result("dbo.A", 0, 0, 0, QStringLiteral("No."))}, "0 tables differ, 0 the same, 1 could not be compared.", false},
        {"no tables", {}, "0 tables differ, 0 the same.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.tables);
        EXPECT_EQ(vm.Summary(), QString::fromUtf8(c.summary));
        EXPECT_EQ(vm.NothingDiffers(), c.nothingDiffers);
        EXPECT_EQ(vm.SelectedTable() == nullptr, c.nothingDiffers);
        EXPECT_FALSE(vm.ShowsPickHint());
    }
}

TEST_F(ComparisonResultsTest, TicksAreRememberedByNameAcrossCompares)
{
    Show({Result("dbo.A", 1), Result("dbo.B", 1)});
    Named("dbo.A")->SetIsChecked(false);
    EXPECT_EQ(vm.AllTicked(), std::nullopt);

    // The same table, its name in other letter case.
    Show({Result("DBO.A", 1), Result("dbo.B", 1)});
    EXPECT_FALSE(Named("DBO.A")->IsChecked());
    EXPECT_TRUE(Named("dbo.B")->IsChecked());

    Show({Result("dbo.A", 0), Result("dbo.B", 1)});
    EXPECT_EQ(Names(), QStringList({"dbo.B"})) << "a table that no longer differs has no result";

    Show({Result("dbo.A", 1), Result("dbo.B", 1)});
    EXPECT_FALSE(Named("dbo.A")->IsChecked()) << "the tick comes back when it differs again";

    Named("dbo.A")->SetIsChecked(true);
    Show({Result("dbo.A", 0, 0, 0, QStringLiteral("It broke.")), Result("dbo.B", 1)});
    EXPECT_FALSE(Named("dbo.A")->IsChecked()) << "a failed table can not be synced, so it is never ticked";
    Show({Result("dbo.A", 1), Result("dbo.B", 1)});
    EXPECT_TRUE(Named("dbo.A")->IsChecked());
}

TEST_F(ComparisonResultsTest, SelectionFollowsTheTableByName)
{
    Show({Result("dbo.A", 1), Result("dbo.B", 1)});
    vm.SetSelectedTable(Named("dbo.B"));

    Show({Result("dbo.A", 2), Result("dbo.B", 2)});
    ASSERT_NE(vm.SelectedTable(), nullptr);
    EXPECT_EQ(vm.SelectedTable()->Name(), QStringLiteral("dbo.B"));

    Show({Result("dbo.A", 2), Result("dbo.B", 0)});
    EXPECT_EQ(vm.SelectedTable(), Named("dbo.A")) << "the selected table became identical: the first result";
}

TEST_F(ComparisonResultsTest, OldResultsAndGridsLiveUntilTheSelectionHasMoved)
{
    Show({Result("dbo.A", 1)});
    QPointer<TableResultViewModel> old = vm.SelectedTable();
    QPointer<Rowsmith::Desktop::ViewModels::RowGridViewModel> oldGrid = old->Grid();
    bool aliveWhenMoved = false;
    QObject::connect(&vm, &ComparisonViewModel::PropertyChanged, [&](std::string_view name) {
        if (name == "SelectedTable")
            aliveWhenMoved = old && oldGrid && vm.SelectedTable() != old;
    });

    Show({Result("dbo.A", 2)});
    EXPECT_TRUE(aliveWhenMoved) << "a view bound to the old selection still holds it when told";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(oldGrid.isNull());
}

TEST_F(ComparisonResultsTest, RowChoicesOutliveCompares_SkippedRowsGoWhenTheKeyChanges)
{
    Show({Result("dbo.A", 1)});
    Rowsmith::Desktop::ViewModels::RowChoices* choices = Named("dbo.A")->Choices();
    EXPECT_EQ(Named("dbo.A")->Grid()->Choices(), choices);
    choices->SetSkipped(QStringLiteral("1"), true);
    choices->SetInsert(false);

    Show({Result("dbo.A", 1)});
    EXPECT_EQ(Named("dbo.A")->Choices(), choices);
    EXPECT_EQ(choices->SkipCount(), 1) << "the same key: the skipped rows still name the same rows";

    Show({Result("dbo.A", 1)}, {}, [](const QString& name) { return Pair(name, {QStringLiteral("Title")}); });
    EXPECT_EQ(Named("dbo.A")->Choices(), choices);
    EXPECT_EQ(choices->SkipCount(), 0) << "another key: row identities no longer name the same rows";
    EXPECT_FALSE(choices->Insert()) << "the kinds of change stay";
}

TEST_F(ComparisonResultsTest, TickAll)
{
    Show({Result("dbo.A", 1), Result("dbo.B", 1), Result("dbo.C", 0, 0, 0, QStringLiteral("No."))});
    EXPECT_TRUE(vm.CanTickAll());
    EXPECT_EQ(vm.AllTicked(), true) << "the failed table does not count";

    Named("dbo.A")->SetIsChecked(false);
    EXPECT_EQ(vm.AllTicked(), std::nullopt);
    vm.SetAllTicked(false);
    EXPECT_TRUE(Named("dbo.A")->IsChecked() && Named("dbo.B")->IsChecked()) << "from undetermined every table is ticked";

    vm.SetAllTicked(false);
    EXPECT_FALSE(Named("dbo.A")->IsChecked() || Named("dbo.B")->IsChecked());
    EXPECT_EQ(vm.AllTicked(), false);
    EXPECT_EQ(vm.Ticked(), QStringList());

    Show({});
    EXPECT_EQ(vm.AllTicked(), false);
    EXPECT_FALSE(vm.CanTickAll());
}

TEST_F(ComparisonResultsTest, GridHoldsTheTablesColumnsKeyRowsAndIdentity)
{
    using namespace Rowsmith::Testing;
    TableComparison a = Result("dbo.A", 1);
    a.Rows.append({Rowsmith::RowState::Different, Row({Int(7)}), Row({Int(7), Int(1)}), Row({Int(7), Int(2)}), {"Title"}});
    a.MoreRows = true;
    a.ColumnChanges.Set(QStringLiteral("Title"), 1);
    Show({a});

    const auto* grid = Named("dbo.A")->Grid();
    EXPECT_EQ(grid->ColumnNames(), QStringList({"Id", "Title"}));
    EXPECT_TRUE(grid->IsKey(QStringLiteral("ID")));
    EXPECT_FALSE(grid->IsKey(QStringLiteral("Title")));
    EXPECT_EQ(grid->FirstRows(), a.Rows);
    EXPECT_TRUE(grid->FirstMore());
    EXPECT_EQ(grid->ColumnChanges(), a.ColumnChanges);
    EXPECT_EQ(grid->RowCounts().Different, 1);
    EXPECT_EQ(grid->IdentityOf(a.Rows.first()), QStringLiteral("7"));
}

TEST_F(ComparisonResultsTest, DetailLines)
{
    SavedComparison saved = Saved();
    saved.Where.Set(QStringLiteral("DBO.A"), QStringLiteral("Id > 5"));
    ComparisonViewModel filtered(services, saved);
    TablePair pair = Pair(QStringLiteral("dbo.A"));
    pair.SkippedColumns.append({QStringLiteral("Photo"), QStringLiteral("Its type can not be compared.")});
    pair.Notes.append(QStringLiteral("The target's Title is longer."));
    DataComparison comparison;
    comparison.Tables = {Result("dbo.A", 1)};
    filtered.Show(MatchOf({pair}), comparison, saved);

    EXPECT_EQ(filtered.Tables()[0]->Details(),
              QStringList({"Rows match by Id, from the primary key. 2 columns are compared.", "Only rows where Id > 5.",
                           "Photo is left out: Its type can not be compared.", "The target's Title is longer."}));
    pair.Columns.removeLast();
    filtered.Show(MatchOf({pair}), comparison, Saved());
    EXPECT_EQ(filtered.Tables()[0]->Details().first(), QStringLiteral("Rows match by Id, from the primary key. 1 column is compared."));
}

} // namespace
} // namespace Tessary::Tests::Comparison
