#include "EditorFixture.h"

#include <QPointer>

using namespace Tessary;
using namespace Tessary::Tests;
using namespace Tessary::Tests::Editor;

namespace {

SavedComparison Comparison(SqlSignIn signIn = SqlSignIn::Windows)
{
    SavedComparison saved;
    saved.Source = Side(QStringLiteral("src"), signIn);
    saved.Target = Side(QStringLiteral("tgt"), signIn);
    return saved;
}

void RunCommand(Platform::Mvvm::AsyncRelayCommand* command)
{
    command->Execute();
    ASSERT_TRUE(PumpUntil([command] { return !command->IsRunning(); }));
}

} // namespace

TEST_F(EditorFixture, EditingACompareComparisonListsItsTablesWithoutConnecting)
{
    Tables(QStringLiteral("src"), {"A", "B", "C"});
    Tables(QStringLiteral("tgt"), {"A", "B"});
    SavedComparison saved = Comparison(SqlSignIn::SqlLogin);
    saved.Include = {QStringLiteral("dbo.A")};
    saved.Keys.Set(QStringLiteral("dbo.B"), {QStringLiteral("Title")});
    ComparisonSettingsViewModel editor(services, saved, MatchOf(saved.Source, saved.Target));
    EXPECT_EQ(editor.Title(), QStringLiteral("Edit src to tgt"));
    EXPECT_FALSE(editor.CompareNewTables()) << "the comparison lists include patterns";
    ASSERT_NE(editor.KnownMatch(), nullptr);
    auto start = editor.StartAsync();
    ASSERT_TRUE(Loaded(editor));
    EXPECT_EQ(Names(editor), (QStringList{"dbo.A", "dbo.B"}));
    EXPECT_EQ(Names(editor, true), QStringList{"dbo.A"}) << "the patterns give the first ticks";
    EXPECT_EQ(editor.Tables()[1]->Detail(), QStringLiteral("Rows match by Title, from ") +
                                                Rowsmith::TableMatcher::Match(editor.KnownMatch()->SourceSchema,
                                                                              editor.KnownMatch()->TargetSchema,
                                                                              Rowsmith::MatchOptions{saved.Keys, {}, {}})
                                                    .Pairs[1]
                                                    .KeyFrom +
                                                QStringLiteral(".")) << "the chosen key re-pairs the known schemas";
    EXPECT_EQ(editor.LeftOut().Count(), 1);
    EXPECT_EQ(editor.LeftOut()[0].Name, QStringLiteral("dbo.C"));
    EXPECT_TRUE(editor.HasLeftOut());
    EXPECT_EQ(editor.Summary(), QStringLiteral("1 of 2 tables ticked."));
    EXPECT_TRUE(windows.Calls.isEmpty()) << "no password prompt";
    EXPECT_EQ(SchemaReads(), 0) << "no database was read";

    // A match of other databases is not used.
    ComparisonSettingsViewModel other(services, saved, MatchOf(Side(QStringLiteral("x")), saved.Target));
    EXPECT_EQ(other.KnownMatch(), nullptr);
}

TEST_F(EditorFixture, ANewSideReloadsAndTicksAreKeptByNameIgnoringCase)
{
    Tables(QStringLiteral("src"), {"A", "B", "C"});
    Tables(QStringLiteral("tgt"), {"A", "B", "C"});
    Tables(QStringLiteral("tgt2"), {"a", "b", "D"});
    ComparisonSettingsViewModel editor(services, std::nullopt, nullptr);
    EXPECT_EQ(editor.Title(), QStringLiteral("New comparison"));
    EXPECT_EQ(editor.SourceName(), QStringLiteral("Choose the source"));
    EXPECT_EQ(editor.TargetDetail(), QStringLiteral("The database to change to match the source"));
    EXPECT_TRUE(editor.CompareNewTables());
    windows.Choose = {Side(QStringLiteral("src")), Side(QStringLiteral("tgt"))};
    RunCommand(editor.ChooseSourceCommand());
    EXPECT_EQ(editor.SourceName(), QStringLiteral("src"));
    EXPECT_EQ(editor.SourceDetail(), QStringLiteral("srv, Windows sign-in"));
    RunCommand(editor.ChooseTargetCommand());
    ASSERT_TRUE(Loaded(editor));
    EXPECT_EQ(windows.Headings, (QStringList{"Source: the database to copy rows from",
                                             "Target: the database to change to match src"}));
    EXPECT_EQ(Names(editor, true), (QStringList{"dbo.A", "dbo.B", "dbo.C"})) << "a new comparison ticks every table";
    Table(editor, QStringLiteral("dbo.B"))->SetIsChecked(false);
    EXPECT_EQ(editor.Summary(), QStringLiteral("2 of 3 tables ticked."));

    windows.Choose = {Side(QStringLiteral("tgt2"))};
    RunCommand(editor.ChooseTargetCommand());
    ASSERT_TRUE(Loaded(editor));
    EXPECT_EQ(Names(editor), (QStringList{"dbo.A", "dbo.B"}));
    EXPECT_FALSE(Table(editor, QStringLiteral("dbo.B"))->IsChecked()) << "dbo.b on the target pairs as dbo.B, still unticked";
    EXPECT_TRUE(Table(editor, QStringLiteral("dbo.A"))->IsChecked());

    const int reads = SchemaReads();
    windows.Choose = {std::nullopt};
    RunCommand(editor.ChooseTargetCommand());
    QTest::qWait(50);
    EXPECT_EQ(editor.Target()->Database, QStringLiteral("tgt2")) << "closing the picker without a choice changes nothing";
    EXPECT_EQ(SchemaReads(), reads);
}

TEST_F(EditorFixture, OnlyTheLatestOfOverlappingLoadsShowsAndEndsLoading)
{
    Tables(QStringLiteral("src"), {"A"});
    Tables(QStringLiteral("slow"), {"A", "Slow"});
    Tables(QStringLiteral("fast"), {"A", "Fast"});
    SavedComparison saved = Comparison();
    saved.Target = Side(QStringLiteral("slow"));
    ComparisonSettingsViewModel editor(services, saved, nullptr);
    gate.Hold(QStringLiteral("slow"));
    auto start = editor.StartAsync();
    ASSERT_TRUE(PumpUntil([&] { return sql->log->Seen().contains(QStringLiteral("schema slow")); }));
    EXPECT_TRUE(editor.IsLoading());

    gate.Hold(QStringLiteral("fast"));
    windows.Choose = {Side(QStringLiteral("fast"))};
    RunCommand(editor.ChooseTargetCommand());
    gate.Release(QStringLiteral("slow"));
    QTest::qWait(100);
    EXPECT_TRUE(editor.IsLoading()) << "the older load ended, but the latest still runs";
    EXPECT_TRUE(editor.Tables().IsEmpty()) << "the older load's tables are dropped";
    gate.Release(QStringLiteral("fast"));
    ASSERT_TRUE(Loaded(editor));
    EXPECT_EQ(editor.LatestMatch()->Target.Database, QStringLiteral("fast"));
    EXPECT_EQ(editor.LeftOut().Count(), 1);
    EXPECT_EQ(editor.LeftOut()[0].Name, QStringLiteral("dbo.Fast"));
}

TEST_F(EditorFixture, ADeclinedPasswordOrAFailedReadKeepsWhatTheUserChose)
{
    Tables(QStringLiteral("src"), {"A", "B"});
    Tables(QStringLiteral("tgt"), {"A", "B"});
    Tables(QStringLiteral("tgt2"), {"A", "B"});
    ComparisonSettingsViewModel editor(services, Comparison(SqlSignIn::SqlLogin), nullptr);
    windows.Passwords = {Rowsmith::Desktop::Services::SqlPasswordAnswer{QStringLiteral("pw"), false}};
    auto start = editor.StartAsync();
    ASSERT_TRUE(Loaded(editor));
    ASSERT_EQ(editor.Tables().Count(), 2);
    Table(editor, QStringLiteral("dbo.B"))->SetIsChecked(false);
    EXPECT_EQ(windows.Calls, QStringList{"AskPassword srv|sa|-"}) << "one prompt for one server and login";

    passwords.Forget(QStringLiteral("srv"), QStringLiteral("sa"));
    auto declined = editor.LoadTablesAsync(nullptr);
    ASSERT_TRUE(Loaded(editor));
    EXPECT_EQ(editor.Error(), QStringLiteral("No password was given, so the tables were not read."));
    EXPECT_EQ(editor.Tables().Count(), 2) << "the list stays";

    passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"), false);
    failing.insert(QStringLiteral("tgt2"));
    windows.Choose = {Side(QStringLiteral("tgt2"), SqlSignIn::SqlLogin)};
    RunCommand(editor.ChooseTargetCommand());
    ASSERT_TRUE(Loaded(editor));
    EXPECT_EQ(editor.Error(), QStringLiteral("Cannot reach tgt2."));
    EXPECT_TRUE(editor.Tables().IsEmpty()) << "a failed read empties the list";
    EXPECT_FALSE(editor.HasTables());
    EXPECT_EQ(editor.Summary(), std::nullopt);

    failing.clear();
    auto again = editor.LoadTablesAsync(nullptr);
    ASSERT_TRUE(Loaded(editor));
    EXPECT_EQ(editor.Error(), std::nullopt);
    EXPECT_FALSE(Table(editor, QStringLiteral("dbo.B"))->IsChecked()) << "the tick outlived the failed read";
}

TEST_F(EditorFixture, CopyMakesBothSidesOneDatabaseAndSwapRepairsWithoutReading)
{
    Tables(QStringLiteral("src"), {"A", "OnlySource"});
    Tables(QStringLiteral("tgt"), {"A", "OnlyTarget"});
    ComparisonSettingsViewModel editor(services, Comparison(), nullptr);
    auto start = editor.StartAsync();
    ASSERT_TRUE(Loaded(editor));
    ASSERT_EQ(editor.LeftOut().Count(), 2);
    const int reads = SchemaReads();

    RunCommand(editor.SwapCommand());
    ASSERT_TRUE(Loaded(editor));
    EXPECT_EQ(SchemaReads(), reads) << "swapping re-pairs the read schemas";
    EXPECT_EQ(editor.Source()->Database, QStringLiteral("tgt"));
    EXPECT_EQ(editor.LatestMatch()->SourceSchema.Database, QStringLiteral("tgt"));
    EXPECT_EQ(Names(editor), QStringList{"dbo.A"});

    RunCommand(editor.CopyToTargetCommand());
    EXPECT_EQ(editor.Target()->Database, QStringLiteral("tgt"));
    EXPECT_EQ(editor.Error(), QStringLiteral("The source and target are both tgt on srv. Change one of them."));
    EXPECT_EQ(Names(editor), QStringList{"dbo.A"}) << "the list stays";
    EXPECT_FALSE(editor.IsLoading());
    EXPECT_TRUE(editor.SwapCommand()->CanExecute());
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(editor.Error(), QStringLiteral("The source and target are both tgt on srv. Pick two different databases."));
}

TEST_F(EditorFixture, TickAllActsOnTheShownTablesAndTheSummaryCountsThemAll)
{
    Tables(QStringLiteral("src"), {"Orders", "OrderLines", "Customers"});
    Tables(QStringLiteral("tgt"), {"Orders", "OrderLines", "Customers"});
    ComparisonSettingsViewModel editor(services, Comparison(), nullptr);
    auto start = editor.StartAsync();
    ASSERT_TRUE(Loaded(editor));
    EXPECT_EQ(editor.AllTicked(), std::optional<bool>(true));
    editor.SetFilter(QStringLiteral("  order "));
    EXPECT_FALSE(Table(editor, QStringLiteral("dbo.Customers"))->IsShown());
    editor.SetAllTicked(false);
    EXPECT_EQ(Names(editor, true), QStringList{"dbo.Customers"}) << "hidden tables keep their ticks";
    EXPECT_EQ(editor.Summary(), QStringLiteral("1 of 3 tables ticked."));
    EXPECT_EQ(editor.AllTicked(), std::optional<bool>(false));
    Table(editor, QStringLiteral("dbo.Orders"))->SetIsChecked(true);
    EXPECT_EQ(editor.AllTicked(), std::nullopt);
    editor.SetAllTicked(false);
    EXPECT_EQ(editor.AllTicked(), std::optional<bool>(true)) << "from undetermined every shown table is ticked";

    editor.SetFilter(QStringLiteral("nothing like it"));
    EXPECT_EQ(editor.AllTicked(), std::optional<bool>(false)) << "none shown";
    editor.SetFilter(QString());
    editor.SetAllTicked(false);
    editor.SetFilter(QStringLiteral("nothing like it"));
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(editor.Error(), QStringLiteral("Tick at least one table to compare.")) << "hidden tables count too";

    Tables(QStringLiteral("one"), {"Orders"});
    ComparisonSettingsViewModel single(services, std::nullopt, nullptr);
    single.SetSource(Side(QStringLiteral("src")));
    single.SetTarget(Side(QStringLiteral("one")));
    auto load = single.StartAsync();
    ASSERT_TRUE(Loaded(single));
    EXPECT_EQ(single.Summary(), QStringLiteral("1 of 1 table ticked."));
}

TEST_F(EditorFixture, SaveTurnsTicksIntoPatternsThatKeepExactlyTheTickedTables)
{
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("T%1").arg(i);
    Tables(QStringLiteral("src"), ten);
    Tables(QStringLiteral("tgt"), ten);
    SavedComparison saved = Comparison();
    saved.Keys.Set(QStringLiteral("dbo.T1"), {QStringLiteral("Id")});
    saved.Where.Set(QStringLiteral("dbo.T1"), QStringLiteral("Id > 0"));
    ComparisonSettingsViewModel editor(services, saved, nullptr);
    auto start = editor.StartAsync();
    ASSERT_TRUE(Loaded(editor));
    Table(editor, QStringLiteral("dbo.T3"))->SetIsChecked(false);
    Table(editor, QStringLiteral("dbo.T7"))->SetIsChecked(false);
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(editor.Result()->Include, QStringList());
    EXPECT_EQ(editor.Result()->Exclude, (QStringList{"dbo.T3", "dbo.T7"}));
    EXPECT_EQ(editor.Result()->Keys, saved.Keys);
    EXPECT_EQ(editor.Result()->Where, saved.Where);

    editor.SetCompareNewTables(false);
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(editor.Result()->Include.size(), 8);
    EXPECT_FALSE(editor.Result()->Include.contains(QStringLiteral("dbo.T3")));
    EXPECT_EQ(editor.Result()->Exclude, QStringList());
    EXPECT_EQ(editor.Error(), std::nullopt);
}

TEST_F(EditorFixture, SaveRefusesNamesWhoseWildcardsPickOutOtherTables)
{
    Tables(QStringLiteral("src"), {"Log?", "Log1", "Orders"});
    Tables(QStringLiteral("tgt"), {"Log?", "Log1", "Orders"});
    ComparisonSettingsViewModel editor(services, Comparison(), nullptr);
    auto start = editor.StartAsync();
    ASSERT_TRUE(Loaded(editor));
    const QString problem = QStringLiteral("dbo.Log? holds * or ?, which also pick out dbo.Log1. Tick or clear them together.");

    Table(editor, QStringLiteral("dbo.Log?"))->SetIsChecked(false);
    EXPECT_FALSE(editor.Save()) << "excluding dbo.Log? would also leave out the ticked dbo.Log1";
    EXPECT_EQ(editor.Error(), problem);
    EXPECT_EQ(editor.Result(), std::nullopt);

    editor.SetCompareNewTables(false);
    Table(editor, QStringLiteral("dbo.Log?"))->SetIsChecked(true);
    Table(editor, QStringLiteral("dbo.Log1"))->SetIsChecked(false);
    EXPECT_FALSE(editor.Save()) << "including dbo.Log? would bring in the cleared dbo.Log1";
    EXPECT_EQ(editor.Error(), problem);

    Table(editor, QStringLiteral("dbo.Log1"))->SetIsChecked(true);
    EXPECT_TRUE(editor.Save());
    EXPECT_EQ(editor.Error(), std::nullopt);
}

TEST_F(EditorFixture, SaveWithoutAListKeepsThePatternsAndNeedsBothSides)
{
    SavedComparison saved = Comparison();
    saved.Include = {QStringLiteral("dbo.*")};
    saved.Exclude = {QStringLiteral("dbo.Temp*")};
    failing.insert(QStringLiteral("tgt"));
    ComparisonSettingsViewModel editor(services, saved, nullptr);
    auto start = editor.StartAsync();
    ASSERT_TRUE(Loaded(editor));
    ASSERT_TRUE(editor.Error().has_value());
    editor.SetTarget(Side(QStringLiteral("tgt3")));
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(editor.Result()->Include, saved.Include);
    EXPECT_EQ(editor.Result()->Exclude, saved.Exclude);
    EXPECT_EQ(editor.Result()->Target.Database, QStringLiteral("tgt3"));

    ComparisonSettingsViewModel empty(services, std::nullopt, nullptr);
    EXPECT_FALSE(empty.Save());
    EXPECT_EQ(empty.Error(), QStringLiteral("Choose the source and the target."));
    EXPECT_EQ(empty.Result(), std::nullopt);
}

TEST_F(EditorFixture, ClosingMidLoadCancelsItAndTheLateResultTouchesNothing)
{
    Tables(QStringLiteral("src"), {"A"});
    Tables(QStringLiteral("tgt"), {"A"});
    gate.Hold(QStringLiteral("tgt"));
    auto* editor = new ComparisonSettingsViewModel(services, Comparison(), nullptr);
    QPointer<ComparisonSettingsViewModel> alive(editor);
    auto start = editor->StartAsync();
    ASSERT_TRUE(PumpUntil([&] { return sql->log->Seen().contains(QStringLiteral("schema tgt")); }));
    editor->Close();
    delete editor;
    gate.Release(QStringLiteral("tgt"));
    QTest::qWait(100);
    EXPECT_TRUE(alive.isNull());
}
