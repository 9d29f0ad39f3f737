// Showing and saving the sync script of an open comparison, its texts and options, and an open
// comparison replaced while its script is being made.
#include "ComparisonWriteFixture.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"
#include "engine/Sync/ScriptPreview.h"
#include "platform/mvvm/AsyncRelayCommand.h"

#include <QFile>

namespace Tessary::Tests::Comparison {
namespace {

using Rowsmith::ScriptPreview;
using Rowsmith::SyncSummary;
using Rowsmith::TableSync;

class ComparisonScriptTest : public ComparisonWriteFixture {
protected:
    static QString ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST(ComparisonTexts, ChangesAndTheScriptNoteCountRowsAndTables)
{
    struct Case {
        const char* name;
        QList<TableSync> tables;
        QString changes;
    };
    const Case cases[] = {
        {"nothing", {}, "0 deleted, 0 updated and 0 added in 0 tables"},
        {"one table, one row left", {{"dbo.A", 3, 10, 1204, 1}}, "3 deleted, 10 updated and 1204 added in 1 table, leaving 1 row as it is"},
        {"tables without changes are not counted, skipped rows are",
         {{"dbo.A", 1, 0, 0, 1000}, {"dbo.B", 0, 0, 0, 500}, {"dbo.C", 0, 2, 0, 0}},
         "1 deleted, 2 updated and 0 added in 2 tables, leaving 1,500 rows as they are"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComparisonViewModel::Changes(SyncSummary{c.tables}), c.changes) << c.name;

    const SyncSummary changing{{{"dbo.A", 0, 1, 0, 0}}};
    const SyncSummary matching{{{"dbo.A", 0, 0, 0, 0}}};
    EXPECT_EQ(ComparisonViewModel::ScriptNote(ScriptPreview{changing}),
              "Running it changes the target: 0 deleted, 1 updated and 0 added in 1 table. Nothing has changed yet.");
    EXPECT_EQ(ComparisonViewModel::ScriptNote(ScriptPreview{SyncSummary{matching.Tables, {"Note one.", "Note two."}}, {}, true}),
              "The target already matches the source for the ticked tables, so this script changes nothing. Note one. Note "
              "two. It is too long to show in full, so only the start is shown; Save as... writes all of it.");
    EXPECT_EQ(ComparisonViewModel::SafeName("a\\b:c?d"), "a_b_c_d");

    // Rows that still differ because the choices leave them: the target does not match.
    const struct { QList<TableSync> tables; QString note; } left[] = {
        {{{"dbo.A", 0, 0, 0, 1}}, "This script changes nothing: your choices leave 1 row as it is."},
        {{{"dbo.A", 0, 0, 0, 1200}, {"dbo.B", 0, 0, 0, 34}},
         "This script changes nothing: your choices leave 1,234 rows as they are."},
    };
    for (const auto& c : left)
        EXPECT_EQ(ComparisonViewModel::ScriptNote(ScriptPreview{SyncSummary{c.tables}}), c.note);
}

TEST_F(ComparisonScriptTest, ADifferingRowWhoseUpdateIsTurnedOffIsNamedInTheNoteAndTheMessage)
{
    auto vm = Compared();
    vm->Tables()[0]->Choices()->SetUpdate(false);
    windows.Calls.clear();
    windows.Scripts = {ScriptAction::Close};
    Run(vm->ShowScriptCommand()->ExecuteAsync());
    EXPECT_EQ(windows.Calls, QStringList({QStringLiteral("ShowScript Sync script for src to tgt|This script changes nothing: "
                                                         "your choices leave 1 row as it is.")}));
    ASSERT_EQ(windows.ScriptTexts.size(), 1);
    EXPECT_TRUE(windows.ScriptTexts[0].contains(u"This script changes nothing: your choices leave 1 row as it is."));
    EXPECT_FALSE(windows.ScriptTexts[0].contains(u"already matches"));

    const QString path = folder.File(QStringLiteral("left.sql"));
    windows.Paths = {path};
    Run(vm->SaveScriptAsync({}));
    EXPECT_EQ(vm->Message(), QStringLiteral("The script in ") + path +
                                 QStringLiteral(" changes nothing: your choices leave 1 row as it is."));
    EXPECT_EQ(vm->ScriptPath(), path);
}

TEST_F(ComparisonScriptTest, ShowScriptThenItsAnswersCloseSaveOrSync)
{
    struct Case {
        const char* name;
        ScriptAction answer;
        QStringList after; // the calls after ShowScript
    };
    const Case cases[] = {
        {"Close", ScriptAction::Close, {}},
        {"Save as...", ScriptAction::Save, {"PickSaveScript src-to-tgt-sync.sql"}},
        {"Sync target...", ScriptAction::Sync, {"ShowSync"}},
    };
    for (const Case& c : cases) {
        auto vm = Compared();
        windows.Calls.clear();
        windows.ScriptTexts.clear();
        windows.Scripts = {c.answer};
        const QString path = folder.File(QStringLiteral("saved.sql"));
        windows.Paths = {path};
        Run(vm->ShowScriptCommand()->ExecuteAsync());
        const QString note = QStringLiteral("Running it changes the target: 0 deleted, 1 updated and 0 added in 1 table. "
                                            "Nothing has changed yet.");
        EXPECT_EQ(windows.Calls, QStringList({QStringLiteral("ShowScript Sync script for src to tgt|") + note}) + c.after)
            << c.name;
        ASSERT_EQ(windows.ScriptTexts.size(), 1);
        EXPECT_TRUE(windows.ScriptTexts[0].contains(u"UPDATE [dbo].[A]")) << c.name;
        if (c.answer == ScriptAction::Save) {
            // At a fixed time the saved file is exactly the script the window showed.
            EXPECT_EQ(ReadFile(path), windows.ScriptTexts[0]);
            EXPECT_EQ(vm->ScriptPath(), path);
            EXPECT_EQ(vm->Message(), QStringLiteral("Wrote the sync script to ") + path
                                         + QStringLiteral(": 0 deleted, 1 updated and 0 added in 1 table."));
        } else {
            EXPECT_EQ(vm->ScriptPath(), std::nullopt);
        }
        EXPECT_FALSE(vm->IsBusy());
        EXPECT_EQ(vm->Progress(), std::nullopt);
    }
}

TEST_F(ComparisonScriptTest, SaveScriptCancelledDoesNothingAndAMatchingTargetStillSavesAScriptToOpen)
{
    auto vm = Compared();
    QStringList changes;
    QObject::connect(vm.get(), &ComparisonViewModel::PropertyChanged, [&](std::string_view name) { changes << QString::fromUtf8(name.data(), qsizetype(name.size())); });
    Run(vm->SaveScriptAsync({}));
    EXPECT_EQ(windows.Calls, QStringList({"PickSaveScript src-to-tgt-sync.sql"}));
    EXPECT_TRUE(changes.isEmpty()) << "no busy state, no message";

    using namespace Rowsmith::Testing;
    // The target now holds what the source holds.
    server.On([](const Tds::Request& r) { return r.text.startsWith(u"SELECT") && r.text.contains(u"[dbo].[A]"); },
              Tds::Response().ResultSet({Tds::Column::Int(QStringLiteral("Id")), Tds::Column::NVarChar(QStringLiteral("Title"), 50).Nullable()},
                                        {{1, "x"}, {2, "y"}}));
    const QString path = folder.File(QStringLiteral("nothing.sql"));
    windows.Paths = {path};
    Run(vm->SaveScriptAsync({}));
    EXPECT_EQ(vm->Message(), QStringLiteral("The target already matches the source, so the script in ") + path
                                 + QStringLiteral(" changes nothing."));
    EXPECT_EQ(vm->ScriptPath(), path);
    EXPECT_TRUE(vm->OpenScriptCommand()->CanExecute());
    Run(vm->OpenScriptCommand()->ExecuteAsync());
    EXPECT_EQ(windows.Calls.last(), QStringLiteral("OpenFile ") + path);
}

TEST_F(ComparisonScriptTest, OptionsSendTheChoicesOfEveryTouchedTableAndTheComparedFilters)
{
    using namespace Rowsmith::Testing;
    sql->source.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"x")})});
    sql->target.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"y")})});
    sql->source.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"x")})});
    SavedComparison saved = Saved();
    saved.Where.Set(QStringLiteral("dbo.A"), QStringLiteral("Id > 0"));
    ComparisonViewModel vm(services, saved);
    Run(vm.CompareAsync({}));
    ASSERT_EQ(vm.Tables().Count(), 2);
    auto* a = vm.Tables()[0];
    a->Choices()->SetUpdate(false);
    a->SetIsChecked(false);

    const auto options = vm.SyncOptions(QStringLiteral("Writing"));
    ASSERT_EQ(options.Choices.Count(), 1) << "an untouched table sends no choice";
    EXPECT_EQ(options.Choices.At(0).first, "dbo.A") << "sent although it is not ticked";
    EXPECT_FALSE(options.Choices.At(0).second.Update);
    EXPECT_TRUE(options.DisableTriggers);
    EXPECT_EQ(options.Where, saved.Where);

    // A progress step posts its text while the comparison is busy.
    vm.SetFireTriggers(true);
    EXPECT_FALSE(vm.SyncOptions(QStringLiteral("Writing")).DisableTriggers);
    std::optional<QString> shown;
    const bool finished = [&] {
        bool done = false;
        auto work = [&]() -> QCoro::Task<> {
            options.Progress(Rowsmith::SyncProgress{Rowsmith::SyncStage::Reading, QStringLiteral("dbo.A"), 0, 3});
            PumpQueued();
            shown = vm.Progress();
            options.Progress(Rowsmith::SyncProgress{Rowsmith::SyncStage::Changing, QStringLiteral("dbo.A"), 0, 3});
            PumpQueued();
            done = vm.Progress() == QStringLiteral("Writing dbo.A (1 of 3)");
            co_return;
        };
        Run(vm.RunAsync(work, QStringLiteral("Step")));
        return done;
    }();
    EXPECT_EQ(shown, "Reading dbo.A (1 of 3)");
    EXPECT_TRUE(finished);
    EXPECT_EQ(vm.Progress(), std::nullopt);
}

TEST_F(ComparisonScriptTest, AComparisonReplacedWhileItsScriptIsMadeOpensNoWindowAndGoesAway)
{
    auto owned = Compared();
    Hold hold;
    onOpen = [&](const SqlTarget& side) {
        if (side.Database == u"src")
            hold.Enter();
    };
    windows.Scripts = {ScriptAction::Sync};
    windows.Calls.clear();
    QPointer<ComparisonViewModel> vm = owned.release();
    vm->ShowScriptCommand()->Execute();
    ASSERT_TRUE(PumpUntil([&] { return hold.entered.load(); }));
    vm->Close();
    hold.released = true;
    EXPECT_TRUE(PumpUntil([&] { return vm.isNull(); })) << "deleted once its work ended";
    EXPECT_TRUE(windows.Calls.isEmpty()) << windows.Calls.join(u',').toStdString();
    EXPECT_TRUE(Sent(Tds::Request::Kind::Transaction).isEmpty());
}

TEST_F(ComparisonScriptTest, AComparisonReplacedWhileTheSyncDialogIsOpenSyncsNothing)
{
    auto owned = Compared();
    QPointer<ComparisonViewModel> vm = owned.release();
    windows.OnSync = [&](SyncChoicesViewModel* choices) {
        choices->Confirm();
        vm->Close();
    };
    Run(vm->SyncAsync({}));
    EXPECT_TRUE(Sent(Tds::Request::Kind::Transaction).isEmpty());
    EXPECT_TRUE(PumpUntil([&] { return vm.isNull(); }));
    EXPECT_FALSE(QFile::exists(store.Path())) << "nothing stored for a replaced comparison";
}

} // namespace
} // namespace Tessary::Tests::Comparison
