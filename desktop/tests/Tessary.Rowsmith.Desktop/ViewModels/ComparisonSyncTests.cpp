// The sync of an open comparison: the dialog's texts, what a confirmed sync runs on the target and
// reports, its failures, the stored defaults, IsSyncing, and the recorded outcome.
#include "ComparisonWriteFixture.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "sql-access/SqlPasswordRequiredException.h"

#include <QFile>

namespace Tessary::Tests::Comparison {
namespace {

using Rowsmith::Desktop::Services::SqlPasswordAnswer;
using Rowsmith::Desktop::Services::SyncDefaults;

class ComparisonSyncTest : public ComparisonWriteFixture {};

TEST_F(ComparisonSyncTest, TheDialogNamesTheTargetTheRowsAndTheKeptCopyAndClosingItChangesNothing)
{
    using namespace Rowsmith::Testing;
    struct Case {
        const char* name;
        QList<int> onlyInSource; // rows per table of dbo.A, dbo.B, dbo.C only in the source
        int onlyInTarget;        // rows of dbo.C only in the target
        QString detail;
    };
    const Case cases[] = {
        {"one row in one table", {1, 0, 0}, 0,
         "This changes about 1 row in 1 table of tgt, in one transaction, so it all happens or none of it does."},
        {"1,204 rows in three tables", {1000, 200, 0}, 4,
         "This changes about 1,204 rows in 3 tables of tgt, in one transaction, so it all happens or none of it does."},
    };
    for (const Case& c : cases) {
        sql->schema = [](const SqlTarget& side) {
            return Database(side.Database, {Keyed(QStringLiteral("A")), Keyed(QStringLiteral("B")), Keyed(QStringLiteral("C"))});
        };
        for (int table = 0; table < 3; ++table) {
            QList<Rowsmith::DataRow> source, target;
            for (int id = 1; id <= c.onlyInSource[table]; ++id)
                source.append(Row({Int(id), Text(u"s")}));
            if (table == 2)
                for (int id = 1; id <= c.onlyInTarget; ++id)
                    target.append(Row({Int(5000 + id), Text(u"t")}));
            sql->source.Answer(source);
            sql->target.Answer(target);
        }
        ComparisonViewModel vm(services, [] {
            SavedComparison saved = Saved();
            saved.Source.Server = QStringLiteral("host\\inst");
            return saved;
        }());
        vm.UseClock(*clock);
        Run(vm.CompareAsync({}));
        windows.OnSync = [&](SyncChoicesViewModel* choices) {
            EXPECT_EQ(choices->Title(), "Sync tgt on srv?") << c.name;
            EXPECT_EQ(choices->Detail(), c.detail) << c.name;
            EXPECT_EQ(choices->ScriptName(), "host_inst.src-srv.tgt-20240501-1230.sql") << c.name;
            EXPECT_EQ(choices->ScriptFolder(), SyncChoicesViewModel::DefaultFolder());
            EXPECT_TRUE(choices->CompareAfter());
        };
        Run(vm.SyncAsync({}));
        EXPECT_EQ(vm.LastSync(), SyncOutcome{SyncOutcome::Kind::NotConfirmed}) << c.name;
        EXPECT_FALSE(QFile::exists(store.Path())) << "defaults are stored only when confirmed";
        EXPECT_FALSE(vm.IsSyncing());
        EXPECT_EQ(vm.Message(), std::nullopt);
    }
}

TEST_F(ComparisonSyncTest, AConfirmedSyncBacksUpRunsInOneTransactionKeepsItsScriptAndComparesAgain)
{
    auto vm = Compared();
    const QString kept = folder.File(QStringLiteral("scripts/deeper"));
    Confirm([&](SyncChoicesViewModel& choices) {
        choices.SetBackUp(true);
        choices.SetKeepScript(true);
        choices.SetScriptFolder(kept);
        choices.SetScriptName(QStringLiteral("copy"));
    });
    const auto before = vm->Match();
    QStringList events;
    QObject::connect(vm.get(), &ComparisonViewModel::PropertyChanged, [&](std::string_view name) {
        if (name == "IsSyncing")
            events << (vm->IsSyncing() ? QStringLiteral("syncing, defaults stored: %1").arg(store.Sync().BackUp)
                                       : QStringLiteral("not syncing"));
        if (name == "IsBusy")
            events << (vm->IsBusy() ? QStringLiteral("busy") : QStringLiteral("idle"));
        if (name == "Progress" && vm->Progress())
            events << *vm->Progress();
    });

    Run(vm->SyncAsync({}));

    const QString path = kept + QStringLiteral("/copy.sql");
    const QString message = QStringLiteral("Synced tgt: 0 deleted, 1 updated and 0 added in 1 table. Backed it up first to "
                                           "/var/opt/mssql/backup/tgt-20240501-103000.bak. Kept its script in ")
                            + path + u'.';
    EXPECT_EQ(vm->Error(), std::nullopt);
    EXPECT_EQ(vm->Message(), message);
    EXPECT_EQ(vm->LastSync(), (SyncOutcome{SyncOutcome::Kind::Synced, std::nullopt, message, std::nullopt}));
    EXPECT_EQ(Sent(Tds::Request::Kind::Transaction), QStringList({"BEGIN", "COMMIT"}));
    EXPECT_EQ(SentStarting("BACKUP DATABASE [tgt]"), 1);
    EXPECT_EQ(SentStarting("UPDATE [dbo].[A]"), 1);
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_TRUE(script.readAll().contains("UPDATE [dbo].[A]"));
    EXPECT_EQ(store.Sync(), (SyncDefaults{true, true, true, kept}));
    EXPECT_NE(vm->Match(), before) << "compared again after the sync";
    ASSERT_GE(events.size(), 4);
    EXPECT_EQ(events.first(), "syncing, defaults stored: 1");
    EXPECT_EQ(events.at(2), "Backing up tgt");
    EXPECT_TRUE(events.contains("Syncing dbo.A (1 of 1)"));
    EXPECT_EQ(events.count("busy"), 2) << "the sync, then the compare after it";
    EXPECT_EQ(events.count("not syncing"), 1);
    EXPECT_LT(events.indexOf("not syncing"), events.lastIndexOf("busy"))
        << "IsSyncing ends with the sync's outcome, before the compare after it";
    EXPECT_FALSE(vm->IsBusy());
}

TEST_F(ComparisonSyncTest, WithoutTheCompareAfterTheMessageSaysToCompareAgain)
{
    auto vm = Compared();
    Confirm([](SyncChoicesViewModel& choices) { choices.SetCompareAfter(false); });
    const auto before = vm->Match();
    Run(vm->SyncAsync({}));
    const QString message = QStringLiteral("Synced tgt: 0 deleted, 1 updated and 0 added in 1 table. Compare again to see the "
                                           "target as it is now.");
    EXPECT_EQ(vm->Message(), message);
    EXPECT_EQ(vm->LastSync(), (SyncOutcome{SyncOutcome::Kind::Synced, std::nullopt, message}));
    EXPECT_EQ(vm->Match(), before);
    EXPECT_EQ(SentStarting("BACKUP"), 0) << "backup was not asked for";
}

TEST_F(ComparisonSyncTest, ARefusedChangeRollsBackShowsTheErrorAndComparesNothing)
{
    auto vm = Compared();
    server.On([](const Tds::Request& r) { return r.text.startsWith(u"UPDATE"); },
              Tds::Response()
                  .Error(547, QStringLiteral("The UPDATE statement conflicted with the REFERENCE constraint."), 16)
                  .Done(0, Tds::DoneStatus::Error));
    Confirm();
    const auto before = vm->Match();
    Run(vm->SyncAsync({}));
    EXPECT_EQ(Sent(Tds::Request::Kind::Transaction), QStringList({"BEGIN", "ROLLBACK"}));
    ASSERT_TRUE(vm->Error().has_value());
    EXPECT_EQ(vm->Message(), std::nullopt);
    EXPECT_EQ(vm->LastSync(), (SyncOutcome{SyncOutcome::Kind::Failed, vm->Error()}));
    EXPECT_EQ(vm->Match(), before) << "no compare after a failed sync";
    EXPECT_FALSE(vm->IsSyncing());
}

TEST_F(ComparisonSyncTest, AKeptCopyWhoseFolderCanNotBeMadeStopsTheSyncBeforeAnythingRuns)
{
    auto vm = Compared();
    const QString file = folder.Write(QStringLiteral("taken"), "a file where the folder must be");
    Confirm([&](SyncChoicesViewModel& choices) {
        choices.SetKeepScript(true);
        choices.SetScriptFolder(file + QStringLiteral("/scripts"));
    });
    Run(vm->SyncAsync({}));
    EXPECT_EQ(vm->Error(), QStringLiteral("Could not make the folder ") + file
                               + QStringLiteral("/scripts for the copy of the sync script."));
    EXPECT_TRUE(Sent(Tds::Request::Kind::Transaction).isEmpty());
    EXPECT_EQ(vm->LastSync()->What, SyncOutcome::Kind::Failed);
}

TEST_F(ComparisonSyncTest, DefaultsThatCanNotBeStoredDoNotStopTheSync)
{
    auto vm = Compared();
    ASSERT_TRUE(QDir().mkpath(store.Path())) << "a folder where the list must be";
    Confirm([](SyncChoicesViewModel& choices) { choices.SetCompareAfter(false); });
    Run(vm->SyncAsync({}));
    EXPECT_EQ(vm->LastSync()->What, SyncOutcome::Kind::Synced);
    EXPECT_EQ(Sent(Tds::Request::Kind::Transaction), QStringList({"BEGIN", "COMMIT"}));
}

TEST_F(ComparisonSyncTest, TriggersAllowedInTheDialogStayAllowedForTheNextRun)
{
    auto vm = Compared();
    Confirm([](SyncChoicesViewModel& choices) {
        EXPECT_FALSE(choices.FireTriggers());
        choices.SetFireTriggers(true);
        choices.SetCompareAfter(false);
    });
    EXPECT_TRUE(vm->SyncOptions(QStringLiteral("Syncing")).DisableTriggers);
    Run(vm->SyncAsync({}));
    EXPECT_TRUE(vm->FireTriggers());
    EXPECT_FALSE(vm->SyncOptions(QStringLiteral("Syncing")).DisableTriggers);
}

TEST_F(ComparisonSyncTest, ARefusedPasswordIsAskedAgainAndTheWholeTaskRunsAgainBackupIncluded)
{
    windows.Passwords = {SqlPasswordAnswer{QStringLiteral("first"), false}, SqlPasswordAnswer{QStringLiteral("second"), false}};
    auto vm = Compared(SqlSignIn::SqlLogin);
    int targetOpens = 0;
    onOpen = [&](const SqlTarget& side) {
        // The backup opens the target first; the run's own open is then refused once.
        if (side.Database == u"tgt" && ++targetOpens == 2) {
            passwords.Forget(QStringLiteral("srv"), QStringLiteral("sa"));
            throw Sql::SqlPasswordRequiredException(QStringLiteral("srv"), QStringLiteral("sa"), true);
        }
    };
    Confirm([](SyncChoicesViewModel& choices) {
        choices.SetBackUp(true);
        choices.SetCompareAfter(false);
    });
    Run(vm->SyncAsync({}));
    ASSERT_EQ(windows.Calls.count(), 3);
    EXPECT_EQ(windows.Calls[0], "AskPassword srv|sa|-");
    EXPECT_EQ(windows.Calls[1], "ShowSync");
    EXPECT_TRUE(windows.Calls[2].startsWith("AskPassword srv|sa|")) << windows.Calls[2].toStdString();
    EXPECT_NE(windows.Calls[2], "AskPassword srv|sa|-") << "asked again with the refusal as its reason";
    EXPECT_EQ(SentStarting("BACKUP DATABASE [tgt]"), 2);
    EXPECT_EQ(vm->LastSync()->What, SyncOutcome::Kind::Synced);
}

TEST_F(ComparisonSyncTest, ACancelledPasswordPromptEndsTheSyncWithoutAWord)
{
    windows.Passwords = {SqlPasswordAnswer{QStringLiteral("pw"), false}};
    auto vm = Compared(SqlSignIn::SqlLogin);
    passwords.Forget(QStringLiteral("srv"), QStringLiteral("sa"));
    Confirm();
    Run(vm->SyncAsync({}));
    EXPECT_EQ(vm->LastSync(), SyncOutcome{SyncOutcome::Kind::NoPassword});
    EXPECT_EQ(vm->Error(), std::nullopt);
    EXPECT_EQ(vm->Message(), std::nullopt);
    EXPECT_TRUE(Sent(Tds::Request::Kind::Transaction).isEmpty());
}

TEST_F(ComparisonSyncTest, AFailedCompareAfterASyncIsRecordedBesideItsMessage)
{
    auto vm = Compared();
    Confirm();
    int opens = 0;
    onOpen = [&](const SqlTarget& side) {
        // The sync's own opens pass; the compare after it can not read the source schema.
        if (side.Database == u"src")
            ++opens;
    };
    sql->onSchema = [](const SqlTarget&) { throw Platform::Core::InvalidOperationException(QStringLiteral("Gone.")); };
    Run(vm->SyncAsync({}));
    EXPECT_EQ(vm->Error(), "Gone.");
    const QString message = QStringLiteral("Synced tgt: 0 deleted, 1 updated and 0 added in 1 table.");
    EXPECT_EQ(vm->Message(), message);
    EXPECT_EQ(vm->LastSync(), (SyncOutcome{SyncOutcome::Kind::Synced, std::nullopt, message, QStringLiteral("Gone.")}));
    EXPECT_EQ(opens, 1);
}

} // namespace
} // namespace Tessary::Tests::Comparison
