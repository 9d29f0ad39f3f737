// The assistant's script and sync actions over scripted sources and a TDS test server as the
// target: the script it is shown, and what it is told of each way a sync it asked for ends.
#include "ActionsFixture.h"

#include "Tessary.Rowsmith.Desktop/Services/SqlPasswordAnswer.h"

#include <QPointer>

#include <utility>

namespace Tessary::Tests::Comparison {
namespace {

using Rowsmith::Desktop::Services::SqlPasswordAnswer;

class RowsmithActionsWorkTest : public ActionsFixture {
protected:
    QString Script(const char* arguments = "{}") { return Call(QStringLiteral("write_sync_script"), QString::fromUtf8(arguments)); }
    QString Sync(const char* arguments) { return Call(QStringLiteral("sync_target"), QString::fromUtf8(arguments)); }
};

TEST_F(RowsmithActionsWorkTest, TheScriptOfTheTickedTablesIsShownWithItsCountsAndNothingRuns)
{
    Open();
    const QString text = Script();
    EXPECT_TRUE(text.startsWith(QStringLiteral("dbo.A: 0 inserted, 1 updated, 0 deleted\r\n\r\n```sql\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u"UPDATE [dbo].[A]")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n```"))) << text.toStdString();
    EXPECT_EQ(SentStarting("UPDATE"), 0);
    EXPECT_TRUE(Sent(Tds::Request::Kind::Transaction).isEmpty());

    // A named table is scripted whether or not it is ticked.
    main->Current()->Tables()[0]->SetIsChecked(false);
    EXPECT_EQ(Script(), "No table is ticked for the sync, so there is nothing to script. Name a table, or ask the user "
                        "to tick one.");
    EXPECT_TRUE(Script(R"({"table":"[dbo].[a]"})").startsWith(QStringLiteral("dbo.A: 0 inserted, 1 updated")));
    EXPECT_EQ(Script(R"({"table":"dbo.T; DROP TABLE x"})"),
              "No compared table called dbo.T; DROP TABLE x. Use list_tables for the names.");
    EXPECT_FALSE(sql->log->Seen().join(u' ').contains(u"DROP")) << "an unknown name reaches no database";
}

TEST_F(RowsmithActionsWorkTest, AScriptLongerThanTheLimitIsCutAt12288CharactersWithItsCutShortLine)
{
    using namespace Rowsmith::Testing;
    Open();
    // The source's second row now holds a title far longer than the script the model may get.
    sql->source = ScriptedConnection(QStringLiteral("source"), sql->log);
    const QString title(20000, u'y');
    for (int i = 0; i < 8; ++i)
        sql->source.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"x")}), Row({Int(2), Rowsmith::DataValue(title)})});
    const QString text = Script();
    const QString cutLine = QStringLiteral("(the script is cut short here; Show sync script in the app shows the whole of it)");
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n```\r\n") + cutLine)) << text.right(200).toStdString();
    const qsizetype start = text.indexOf(QStringLiteral("```sql\r\n"));
    const qsizetype end = text.lastIndexOf(QStringLiteral("\r\n```"));
    ASSERT_GE(start, 0);
    const qsizetype script = end - (start + 8);
    EXPECT_LE(script, 12288);
    EXPECT_GT(script, 12288 - 200) << "cut near the limit, not far before it";
    EXPECT_FALSE(text.contains(title)) << "the whole title never reaches the model";
    EXPECT_EQ(SentStarting("UPDATE"), 0);
}

TEST_F(RowsmithActionsWorkTest, AScriptThatCanNotBeWrittenSaysWhy)
{
    windows.Passwords = {SqlPasswordAnswer{QStringLiteral("pw"), false}};
    Open(SqlSignIn::SqlLogin);
    passwords.Forget(QStringLiteral("srv"), QStringLiteral("sa"));
    EXPECT_EQ(Script(), "Not written: a SQL login's password is needed, and the user did not give it.");

    windows.Passwords = {SqlPasswordAnswer{QStringLiteral("pw"), false}};
    sql->failOpen = {QStringLiteral("tgt")};
    EXPECT_EQ(Script(), "Not written: Can not open tgt.");
}

TEST_F(RowsmithActionsWorkTest, AComparisonReplacedWhileItsScriptIsMadeIsNotTouchedAgain)
{
    SavedComparison other = Saved(SqlSignIn::SqlLogin);
    other.Target.Database = QStringLiteral("tgt2");
    store.Save(other);
    windows.Passwords = {SqlPasswordAnswer{QStringLiteral("pw"), false}};
    QPointer<ComparisonViewModel> first = Open(SqlSignIn::SqlLogin);
    ASSERT_EQ(main->Comparisons().Count(), 2);
    ASSERT_EQ(first->Saved().Target.Database, "tgt");
    passwords.Forget(QStringLiteral("srv"), QStringLiteral("sa"));
    // The user picks the other comparison while the script's password is asked for; its compare
    // asks too.
    windows.Passwords = {SqlPasswordAnswer{QStringLiteral("pw"), false}, SqlPasswordAnswer{QStringLiteral("pw"), false}};
    bool switched = false;
    windows.OnPassword = [&] {
        if (!std::exchange(switched, true))
            main->SetSelected(main->Comparisons()[1]);
    };
    const QString text = Script();
    EXPECT_TRUE(switched);
    EXPECT_TRUE(text.startsWith(QStringLiteral("dbo.A: 0 inserted, 1 updated, 0 deleted"))) << text.toStdString();
    EXPECT_TRUE(PumpUntil([&] { return first.isNull(); })) << "the replaced comparison went";
    Settle();
}

TEST_F(RowsmithActionsWorkTest, SyncRefusesMissingNamesAndTablesThatDoNotDifferBeforeTickingAnything)
{
    Open();
    ShowSeveral();
    struct Case {
        const char* arguments;
        const char* expected;
    } cases[] = {
        {R"({"tables":[]})", "Not synced: name the tables to sync."},
        {R"({"tables":["", "  ", 4]})", "Not synced: name the tables to sync."},
        {R"({"tables":"dbo.A"})", "Not synced: name the tables to sync."},
        {R"({})", "Not synced: name the tables to sync."},
        {R"({"tables":["dbo.A", " dbo.Nope "]})",
         "Not synced: dbo.Nope is not a compared table that differs. Use list_tables for the names."},
        {R"({"tables":["dbo.Broken", "dbo.T; DROP TABLE x"]})",
         "Not synced: dbo.Broken, dbo.T; DROP TABLE x are not a compared table that differs. Use list_tables for the names."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sync(c.arguments), c.expected) << c.arguments;
        EXPECT_TRUE(Named("sales.Order")->IsChecked()) << c.arguments;
    }
    EXPECT_TRUE(windows.Calls.isEmpty());
}

TEST_F(RowsmithActionsWorkTest, SyncTicksExactlyTheNamedTablesAndAClosedWindowSyncsNothing)
{
    Open();
    ShowSeveral();
    QStringList ticked;
    windows.OnSync = [&](auto*) { ticked = main->Current()->Ticked(); };
    EXPECT_EQ(Sync(R"({"tables":["[dbo].[a]"]})"), "Not synced: the user closed the Sync window without syncing.");
    EXPECT_EQ(ticked, QStringList({"dbo.A"}));
    EXPECT_EQ(windows.Calls, QStringList({"ShowSync"}));
    EXPECT_TRUE(Sent(Tds::Request::Kind::Transaction).isEmpty());
}

TEST_F(RowsmithActionsWorkTest, SyncTicksOnlyTheTableEachNameFitsAndRefusesANameThatFitsSeveral)
{
    Open();
    Show({Result(QStringLiteral("dbo.Customer"), 1), Result(QStringLiteral("dbo.CUSTOMER"), 1),
          Result(QStringLiteral("archive.Customer"), 1), Result(QStringLiteral("sales.Order"), 0, 3)});
    for (TableResultViewModel* table : main->Current()->Tables())
        table->SetIsChecked(false);

    EXPECT_EQ(Sync(R"({"tables":["sales.Order", "Customer"]})"),
              "Not synced: Customer (dbo.Customer, archive.Customer) fits more than one compared table. Name each "
              "table exactly as list_tables gives it.");
    EXPECT_TRUE(main->Current()->Ticked().isEmpty()) << "nothing is ticked before every name is clear";
    EXPECT_TRUE(windows.Calls.isEmpty());

    QStringList ticked;
    QStringList listed;
    QString listText;
    windows.OnSync = [&](SyncChoicesViewModel* choices) {
        ticked = main->Current()->Ticked();
        listed = choices->Tables();
        listText = choices->TablesText();
    };
    // Escapes the model wrote are read as the letters they stand for.
    EXPECT_EQ(Sync(R"({"tables":["\u0064bo.\u0043USTOMER", "archive.customer"]})"),
              "Not synced: the user closed the Sync window without syncing.");
    EXPECT_EQ(ticked, QStringList({"dbo.CUSTOMER", "archive.Customer"}));
    EXPECT_EQ(listed, ticked) << "the Sync window names what it changes";
    EXPECT_EQ(listText, "Tables: dbo.CUSTOMER, archive.Customer.");
}

TEST_F(RowsmithActionsWorkTest, ASyncAnswersFromHowItsOwnRunEnded)
{
    Open();
    Confirm([](SyncChoicesViewModel& choices) { choices.SetCompareAfter(false); });
    const QString synced = QStringLiteral("Synced tgt: 0 deleted, 1 updated and 0 added in 1 table. Compare again to see the "
                                          "target as it is now.");
    EXPECT_EQ(Sync(R"({"tables":["dbo.A"]})"), synced);
    EXPECT_EQ(Sync(R"({"tables":["dbo.A"]})"), synced) << "a report that repeats the last one is still a sync";
    EXPECT_EQ(SentStarting("UPDATE [dbo].[A]"), 2);

    // The compare afterwards fails: the sync itself happened.
    Confirm([](SyncChoicesViewModel& choices) { choices.SetCompareAfter(true); });
    sql->onSchema = [](const SqlTarget&) { throw Platform::Core::InvalidOperationException(QStringLiteral("Gone.")); };
    EXPECT_EQ(Sync(R"({"tables":["dbo.A"]})"),
              "Synced tgt: 0 deleted, 1 updated and 0 added in 1 table. The compare afterwards failed: Gone.");
}

TEST_F(RowsmithActionsWorkTest, ASyncThatFailsOrLacksAPasswordSaysSo)
{
    windows.Passwords = {SqlPasswordAnswer{QStringLiteral("pw"), false}};
    Open(SqlSignIn::SqlLogin);
    passwords.Forget(QStringLiteral("srv"), QStringLiteral("sa"));
    Confirm();
    EXPECT_EQ(Sync(R"({"tables":["dbo.A"]})"), "Not synced: a SQL login's password is needed, and the user did not give it.");

    windows.Passwords = {SqlPasswordAnswer{QStringLiteral("pw"), false}};
    server.On([](const Tds::Request& r) { return r.text.startsWith(u"UPDATE"); },
              Tds::Response().Error(547, QStringLiteral("The UPDATE statement conflicted."), 16).Done(0, Tds::DoneStatus::Error));
    const QString answer = Sync(R"({"tables":["dbo.A"]})");
    ASSERT_TRUE(main->Current()->Error().has_value());
    EXPECT_EQ(answer, QStringLiteral("Not synced: ") + *main->Current()->Error());
    EXPECT_EQ(Sent(Tds::Request::Kind::Transaction), QStringList({"BEGIN", "ROLLBACK"}));
}

TEST_F(RowsmithActionsWorkTest, ACommitLostWithoutAnAnswerIsNeitherSyncedNorNot)
{
    Open();
    Confirm([](SyncChoicesViewModel& choices) { choices.SetCompareAfter(false); });
    server.On([](const Tds::Request& r) { return r.kind == Tds::Request::Kind::Transaction && r.text == u"COMMIT"; },
              Tds::Response().Disconnect());
    EXPECT_EQ(Sync(R"({"tables":["dbo.A"]})"),
              "The connection was lost while the commit was under way, so the target may hold every change of this sync: "
              "compare again to see.");
}

TEST_F(RowsmithActionsWorkTest, NoSecondRunStartsWhileASyncIsUnderWay)
{
    Open();
    ShowSeveral();
    Named("sales.Order")->SetIsChecked(false);
    main->Current()->SetIsSyncing(true);
    EXPECT_EQ(Sync(R"({"tables":["sales.Order"]})"), "Not synced: another sync or script is under way.");
    EXPECT_FALSE(Named("sales.Order")->IsChecked()) << "the ticks of the run under way stay";
    EXPECT_TRUE(windows.Calls.isEmpty());
    main->Current()->SetIsSyncing(false);
}

} // namespace
} // namespace Tessary::Tests::Comparison
