#include "Tessary.Rowsmith.Desktop/ViewModels/MainFixture.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"
#include "engine/RowsmithProject.h"
#include "shell/Assistant/ViewModels/AssistantViewModel.h"

#include <QPointer>
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <thread>

namespace Tessary::Tests::Workspace {
namespace {

using Rowsmith::Desktop::ViewModels::ComparisonSettingsViewModel;

class MainViewModelTest : public MainFixture {
protected:
    // The editor "saves" the given comparison.
    void EditorSaves(std::optional<SavedComparison> result)
    {
        windows.OnComparisonSettings = [result](ComparisonSettingsViewModel* editor) { editor->SetResult(result); };
    }
};

TEST_F(MainViewModelTest, SelectingTheOpenPairAgainNeitherReopensNorRecompares)
{
    store.Save(Pair("A", "B"));
    ComparisonViewModel* open = Open("A to B");
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->Compared());
    const qsizetype reads = sql->log->Seen().size();
    // A new entry for the same pair, its server written in other letters.
    ComparisonItemViewModel again(Pair("a", "b", " SRV "));
    Main().SetSelected(&again);
    EXPECT_EQ(Main().Current(), open);
    EXPECT_EQ(sql->log->Seen().size(), reads);
    Main().SetSelected(nullptr);
}

TEST_F(MainViewModelTest, AReplacedComparisonIsClosedAndOutlivesItsRunningCompare)
{
    store.Save(Pair("A", "B"));
    store.Save(Pair("C", "D"));
    std::atomic<bool> release = false;
    sql->onSchema = [&](const SqlTarget& side) {
        if (side.Database == u"A")
            for (int i = 0; i < 500 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    Main().SetSelected(Entry("A to B"));
    QPointer<ComparisonViewModel> old = Main().Current();
    ASSERT_TRUE(old && old->IsBusy());

    Main().SetSelected(Entry("C to D"));
    ASSERT_NE(Main().Current(), old.data());
    ASSERT_TRUE(old) << "alive while its compare still runs";
    EXPECT_TRUE(old->IsClosed());
    release = true;
    Settle();
    EXPECT_TRUE(PumpUntil([&] { return old.isNull(); })) << "gone once its compare ended";
    EXPECT_EQ(Main().Current()->Saved().Name(), S("C to D"));
    EXPECT_TRUE(Main().Current()->Compared());
    EXPECT_FALSE(sql->log->Seen().contains(S("schema B"))) << "the cancelled compare read no further";
}

TEST_F(MainViewModelTest, SavingFromTheEditorReopensAndRecomparesEvenTheSamePair)
{
    store.Save(Pair("A", "B"));
    ComparisonViewModel* open = Open("A to B");
    SavedComparison edited = Pair("A", "B");
    edited.Include = {S("dbo.*")};
    EditorSaves(edited);
    QPointer<ComparisonViewModel> old(open);
    Run(Main().EditComparisonCommand());
    Settle();
    ASSERT_TRUE(Main().Current());
    EXPECT_NE(Main().Current(), old.data());
    EXPECT_EQ(Main().Current()->Saved().Include, edited.Include);
    EXPECT_TRUE(Main().Current()->Compared());
    EXPECT_EQ(store.Comparisons(), QList<SavedComparison>({edited}));
    EXPECT_EQ(Main().Selected()->Comparison(), edited);
}

TEST_F(MainViewModelTest, ANewComparisonOfAListedPairKeepsItsKeysAndFiltersAndReplacesIt)
{
    SavedComparison stored = Pair("A", "B");
    stored.Keys.Set(S("dbo.T"), {S("Id")});
    stored.Where.Set(S("dbo.T"), S("Id > 1"));
    store.Save(stored);
    store.Save(Pair("C", "D"));
    SavedComparison made = Pair("a", "b");
    made.Source.SignIn = SqlSignIn::Entra;
    EditorSaves(made);
    Run(Main().NewComparisonCommand());
    Settle();
    ASSERT_EQ(store.Comparisons().size(), 2);
    const SavedComparison& saved = store.Comparisons()[0];
    EXPECT_EQ(saved.Source, made.Source);
    EXPECT_EQ(saved.Keys, stored.Keys);
    EXPECT_EQ(saved.Where, stored.Where);
    EXPECT_EQ(Main().Selected()->Name(), S("a to b"));

    // Closing the editor without saving changes nothing.
    EditorSaves(std::nullopt);
    const auto before = store.Comparisons();
    Run(Main().NewComparisonCommand());
    EXPECT_EQ(store.Comparisons(), before);
}

TEST_F(MainViewModelTest, EditingToOtherDatabasesDropsTheOldEntryAndAThirdOfTheNewPair)
{
    store.Save(Pair("A", "B"));
    store.Save(Pair("C", "D"));
    store.Save(Pair("E", "F"));
    Open("A to B");
    EditorSaves(Pair("c", "d"));
    Run(Main().EditComparisonCommand());
    Settle();
    EXPECT_EQ(Stored(), QStringList({S("c to d"), S("E to F")}));
    EXPECT_EQ(Listed(), Stored());
    EXPECT_EQ(Main().Current()->Saved().Name(), S("c to d"));
}

TEST_F(MainViewModelTest, SwapShowsAListedReversePairOrReplacesTheEntry)
{
    store.Save(Pair("A", "B"));
    store.Save(Pair("B", "A"));
    store.Save(Pair("X", "X"));
    store.Save(Pair("M", "N"));
    Open("A to B");
    Run(Main().SwapCommand());
    Settle();
    EXPECT_EQ(Main().Message(), S("B to A is already in the list, so it is shown, and A to B stays."));
    EXPECT_EQ(Main().Selected()->Name(), S("B to A"));
    EXPECT_EQ(Stored(), QStringList({S("A to B"), S("B to A"), S("M to N"), S("X to X")}));

    Open("X to X");
    Run(Main().SwapCommand());
    EXPECT_EQ(Main().Message(), S("X to X is already in the list, so it is shown, and X to X stays."));

    Open("M to N");
    Run(Main().SwapCommand());
    Settle();
    EXPECT_EQ(Stored(), QStringList({S("A to B"), S("B to A"), S("N to M"), S("X to X")}));
    EXPECT_EQ(Main().Current()->Saved().Name(), S("N to M"));
}

TEST_F(MainViewModelTest, RemovingAsksFirstThenClosesAndEmptiesTheList)
{
    store.Save(Pair("A", "B"));
    Open("A to B");
    dialogs.Answers = {false, true};
    Run(Main().RemoveCommand());
    EXPECT_EQ(Stored(), QStringList({S("A to B")})) << "declined";
    ASSERT_EQ(dialogs.Asked.size(), 1);
    EXPECT_EQ(dialogs.Asked[0].Question, S("Remove A to B from the list?"));
    EXPECT_EQ(dialogs.Asked[0].Detail, S("Both databases stay as they are; only Tessary Rowsmith's list changes."));
    Run(Main().RemoveCommand());
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_EQ(Main().Selected(), nullptr);
    EXPECT_EQ(Main().Current(), nullptr);
    EXPECT_TRUE(Main().IsEmpty());
}

TEST_F(MainViewModelTest, OpeningAProjectOfTheOpenPairReplacesItAndRecompares)
{
    store.Save(Pair("A", "B"));
    QPointer<ComparisonViewModel> old = Open("A to B");
    SavedComparison project = Pair("A", "B");
    project.Exclude = {S("log.*")};
    const QString path = folder.Write(S("p.rowsmith.json"),
                                      Rowsmith::RowsmithProject::ToJson(project.Source, project.Target, project.MatchOptions(), {}).toUtf8());
    windows.Paths = {path};
    Run(Main().OpenProjectCommand());
    Settle();
    EXPECT_NE(Main().Current(), old.data());
    EXPECT_EQ(Main().Current()->Saved().Exclude, project.Exclude);
    EXPECT_EQ(store.Comparisons().size(), 1);
    EXPECT_EQ(store.Comparisons()[0].Exclude, project.Exclude);

    // A wrong file: its own message, nothing stored.
    windows.Paths = {folder.Write(S("bad.rowsmith.json"), "{")};
    Run(Main().OpenProjectCommand());
    ASSERT_TRUE(Main().Error());
    EXPECT_TRUE(Main().Error()->contains(S("bad.rowsmith.json"))) << Main().Error()->toStdString();
    EXPECT_EQ(store.Comparisons()[0].Exclude, project.Exclude);
}

TEST_F(MainViewModelTest, SaveAsProjectProposesASafeNameAndAsksOnlyWhenTheSuffixNamesAnExistingFile)
{
    store.Save(Pair("Sales/EU", "Sales:Test\x01"));
    Open("Sales/EU to Sales:Test\x01");
    const QString bare = folder.File(S("mine"));
    folder.Write(S("mine.rowsmith.json"), "old");
    windows.Paths = {bare, folder.File(S("other.rowsmith.json"))};
    dialogs.Answers = {false};
    Run(Main().SaveProjectCommand());
    EXPECT_EQ(windows.Calls.last(), S("PickSaveProject Sales_EU-to-Sales_Test_.rowsmith.json"));
    ASSERT_EQ(dialogs.Asked.size(), 1);
    EXPECT_EQ(dialogs.Asked[0].Question, S("Replace mine.rowsmith.json?"));
    EXPECT_EQ(folder.Read(S("mine.rowsmith.json")), "old") << "declined";

    Run(Main().SaveProjectCommand());
    EXPECT_EQ(dialogs.Asked.size(), 1) << "a name with the suffix was confirmed by the picker";
    EXPECT_EQ(Main().Message(), S("Saved the comparison to ") + folder.File(S("other.rowsmith.json")) + u'.');
    EXPECT_EQ(Main().Error(), std::nullopt);
}

TEST_F(MainViewModelTest, AFailedStoreWriteLeavesFileListAndOpenComparison)
{
    store.Save(Pair("A", "B"));
    store.Save(Pair("C", "D"));
    const QString project = folder.Write(S("p.rowsmith.json"),
        Rowsmith::RowsmithProject::ToJson(Pair("P", "Q").Source, Pair("P", "Q").Target, {}, {}).toUtf8());
    const QStringList before = Stored();
    BreakStore();
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"new", [&] { EditorSaves(Pair("N", "M")); Run(Main().NewComparisonCommand()); }},
        {"edit", [&] { EditorSaves(Pair("E", "F")); Run(Main().EditComparisonCommand()); }},
        {"swap", [&] { Run(Main().SwapCommand()); }},
        {"open", [&] { windows.Paths = {project}; Run(Main().OpenProjectCommand()); }},
        {"remove", [&] { dialogs.Answers = {true}; Run(Main().RemoveCommand()); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        m_main.reset();
        ComparisonViewModel* open = Open("A to B");
        step.run();
        ASSERT_TRUE(Main().Error());
        EXPECT_TRUE(Main().Error()->startsWith(S("Could not save the list of comparisons: "))) << Main().Error()->toStdString();
        EXPECT_EQ(Stored(), before);
        EXPECT_EQ(Listed(), before);
        EXPECT_EQ(Main().Current(), open);
        EXPECT_EQ(Main().Selected()->Name(), S("A to B"));
    }
    QDir(store.Path()).removeRecursively();
    EXPECT_EQ(folder.Entries(), QStringList({S("p.rowsmith.json")})) << "no temporary file left";
}

TEST_F(MainViewModelTest, ForgetPasswordsSkipsABlankUserAndForgetsTheOthers)
{
    SavedComparison saved = Pair("A", "B");
    saved.Source.SignIn = SqlSignIn::SqlLogin;
    saved.Source.UserName = S("  ");
    saved.Target.SignIn = SqlSignIn::SqlLogin;
    saved.Target.UserName = S("sa");
    store.Save(saved);
    passwords.Set(S("srv"), S("sa"), S("pw"), true);
    Main().SetSelected(Entry("A to B"));
    Settle();
    ASSERT_TRUE(Main().IsSqlLogin());
    ASSERT_TRUE(Main().ForgetPasswordsCommand()->CanExecute());
    Run(Main().ForgetPasswordsCommand());
    EXPECT_FALSE(passwords.Get(S("srv"), S("sa")));
    EXPECT_TRUE(secrets->Values.isEmpty());
}

TEST_F(MainViewModelTest, ForwardedCommandsFollowTheOpenComparisonAndASyncLocksTheList)
{
    store.Save(Pair("A", "B"));
    store.Save(Pair("C", "D"));
    EXPECT_FALSE(Main().RefreshCurrentCommand()->CanExecute());
    EXPECT_FALSE(Main().ShowScriptCommand()->CanExecute());
    EXPECT_FALSE(Main().EditComparisonCommand()->CanExecute());
    EXPECT_FALSE(Main().ForgetPasswordsCommand()->CanExecute());
    ComparisonViewModel* open = Open("A to B");
    EXPECT_TRUE(Main().RefreshCurrentCommand()->CanExecute());
    EXPECT_EQ(Main().SyncCommand()->CanExecute(), open->SyncCommand()->CanExecute());

    int syncingNotes = 0;
    QObject::connect(&Main(), &MainViewModel::PropertyChanged, [&](std::string_view name) { syncingNotes += name == "IsSyncing"; });
    QSignalSpy newChanged(Main().NewComparisonCommand(), &Platform::Mvvm::Command::CanExecuteChanged);
    open->SetIsSyncing(true);
    EXPECT_TRUE(Main().IsSyncing());
    EXPECT_EQ(syncingNotes, 1);
    EXPECT_EQ(newChanged.count(), 1);
    for (Platform::Mvvm::Command* locked : {static_cast<Platform::Mvvm::Command*>(Main().NewComparisonCommand()),
                                            static_cast<Platform::Mvvm::Command*>(Main().EditComparisonCommand()),
                                            static_cast<Platform::Mvvm::Command*>(Main().OpenProjectCommand()),
                                            static_cast<Platform::Mvvm::Command*>(Main().RemoveCommand()), Main().SwapCommand()})
        EXPECT_FALSE(locked->CanExecute());
    EXPECT_TRUE(Main().SaveProjectCommand()->CanExecute());
    // The list is the window's to lock; should a selection move anyway, the sync keeps its comparison.
    Main().SetSelected(Entry("C to D"));
    EXPECT_EQ(Main().Current(), open);
    Main().SetSelected(nullptr);
    EXPECT_EQ(Main().Current(), open);

    open->SetIsSyncing(false);
    EXPECT_TRUE(Main().NewComparisonCommand()->CanExecute());
    Main().SetSelected(Entry("C to D"));
    Settle();
    EXPECT_EQ(Main().Current()->Saved().Name(), S("C to D"));
}

TEST_F(MainViewModelTest, TheAssistantContextTellsWhatIsOpen)
{
    using Assistant::AssistantContext;
    SavedComparison azure{SqlTarget{S("shop.DATABASE.windows.net"), S("Shop"), SqlSignIn::Entra, false, std::nullopt},
                          SqlTarget{S("local"), S("ShopCopy"), SqlSignIn::Windows, false, std::nullopt}};
    store.Save(azure);
    store.Save(Pair("A", "B"));
    signIn.remembered = Core::Identity::SignInAccount{S("ann@contoso.com"), S("t")};
    QCoro::waitFor(Main().StartAsync());
    EXPECT_EQ(Main().AssistantContext(), (AssistantContext{.Tool = S("Tessary Rowsmith"), .SignedInAs = S("ann@contoso.com")}));

    Open("Shop to ShopCopy");
    const AssistantContext context = Main().AssistantContext();
    EXPECT_EQ(context.Platform, S("Azure SQL"));
    EXPECT_EQ(context.Dialect, S("T-SQL"));
    EXPECT_EQ(context.Server, S("shop.DATABASE.windows.net"));
    EXPECT_EQ(context.Database, S("Shop"));
    EXPECT_EQ(context.Target, S("ShopCopy on local"));
    EXPECT_EQ(context.Selection, std::nullopt);
    EXPECT_EQ(context.Objects, std::nullopt);
    EXPECT_EQ(context.Statistics, std::nullopt);
    Open("A to B");
    EXPECT_EQ(Main().AssistantContext().Platform, S("SQL Server"));
}

TEST_F(MainViewModelTest, StartsWithTheStoresListAndTellsWhenItWasSetAside)
{
    const QByteArray damaged = "{\"comparisons\": 5}";
    folder.Write(S("rowsmith-desktop.json"), damaged);
    store.SetComparisons(store.Load());
    EXPECT_TRUE(Main().IsEmpty());
    EXPECT_EQ(Main().Message(), S("The list of comparisons could not be read, so it starts empty. Its old content is in ") +
                                    store.Path() + S(".damaged."));
    EXPECT_FALSE(Main().ShowAssistant());
    Run(Main().ToggleAssistantCommand());
    EXPECT_TRUE(Main().ShowAssistant());
    ASSERT_TRUE(Main().Assistant());
    EXPECT_EQ(Main().Assistant()->Service(), nullptr);
}

TEST_F(MainViewModelTest, AFailedAccountRefreshShowsOnTheAccount)
{
    signIn.onAccount = [](Platform::Core::CancellationToken) {
        throw Platform::Core::InvalidOperationException(S("The account record is unreadable."));
    };
    QCoro::waitFor(Main().StartAsync());
    EXPECT_EQ(account.Error(), S("The account record is unreadable."));
}

} // namespace
} // namespace Tessary::Tests::Workspace
