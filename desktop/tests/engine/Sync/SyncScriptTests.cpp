#include "engine/RowsmithException.h"
#include "engine/Sync/ScriptWriter.h"

#include "engine/QStringPrinting.h"
#include "engine/Sync/SyncFixture.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

// Whole scripts, as DataSync and the script writer make them together.
using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;

namespace {

const QString Rule = S("-- ") + QString(70, u'=');

QStringList Comment(const char* text) { return {S(""), Rule, S("-- ") + S(text), Rule}; }

const QStringList Head{S("-- Tessary Rowsmith sync script"), S("-- Makes tgt on tsrv match src on ssrv."), S("-- Made 2024-05-01 10:30 UTC."),
                       S("-- Review it before running. It runs in one transaction: if any statement fails, nothing is changed."),
                       S(""), S("SET NUMERIC_ROUNDABORT OFF;"),
                       S("SET ANSI_PADDING, ANSI_WARNINGS, CONCAT_NULL_YIELDS_NULL, ARITHABORT, QUOTED_IDENTIFIER, ANSI_NULLS ON;"),
                       S("SET XACT_ABORT ON;"), S("SET NOCOUNT ON;"), S("EXEC sp_set_session_context N'TessarySyncCommitted', NULL;"),
                       S("GO"), S("BEGIN TRANSACTION;"), S("GO"), S("IF @@ERROR <> 0 OR @@TRANCOUNT = 0 SET NOEXEC ON;")};

const QStringList End{S(""), S("GO"), S("IF @@ERROR <> 0 OR @@TRANCOUNT = 0 SET NOEXEC ON;"), S("COMMIT TRANSACTION;"),
                      S("EXEC sp_set_session_context N'TessarySyncCommitted', 1;"), S("GO"), S("SET NOEXEC OFF;"), S("GO"),
                      S("IF @@TRANCOUNT > 0 AND SESSION_CONTEXT(N'TessarySyncCommitted') IS NULL"), S("BEGIN"),
                      S("    ROLLBACK TRANSACTION;"),
                      S("    RAISERROR(N'A batch of the sync script failed, so it was rolled back and nothing was changed.', 16, 1);"),
                      S("END;"), S("GO")};

class SyncScriptTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    QString Script(const QList<TablePair>& pairs, const SyncOptions& options = {},
                   const Tessary::Sql::Schema::DatabaseSchema& schema = OrdersSchema(), QString* partial = nullptr)
    {
        StringWriter text;
        ScriptWriter script(text, 500);
        const SyncHeader header{S("ssrv"), S("src"), S("tsrv"), S("tgt"), QDateTime(QDate(2024, 5, 1), QTime(12, 30), QTimeZone(7200))};
        try {
            DataSync::WriteAsync(pairs, schema, sides.source, sides.target, options, header, script, {});
        } catch (...) {
            if (partial)
                *partial = text.Text;
            throw;
        }
        return text.Text;
    }

    Sides sides;
};

TEST_F(SyncScriptTest, NothingToChangeGivesTheHeaderTheRemarkAndTheEndBlock)
{
    EXPECT_EQ(Script({}), Lines(Head + Comment("The target already matches the source, so there is nothing to change.") + End));
}

TEST_F(SyncScriptTest, OneTableWithADeleteAnUpdateAndAnInsertIntoAnIdentityColumn)
{
    sides.AnswerOrders();
    const QStringList body{
        S("ALTER TABLE [dbo].[Orders] NOCHECK CONSTRAINT [FK_Orders_Customers];"),
        S("ALTER TABLE [dbo].[Orders] NOCHECK CONSTRAINT [FK_Orders_Regions];"),
        S("DISABLE TRIGGER [dbo].[trg_Orders_Audit] ON [dbo].[Orders];"),
    };
    const QStringList changes{
        S("DELETE FROM [dbo].[Orders]"), S("WHERE [Id] = 3;"), S(""),
        S("UPDATE [dbo].[Orders]"), S("SET [Title] = N'two-new'"), S("WHERE [Id] = 2;"), S(""),
        S("SET IDENTITY_INSERT [dbo].[Orders] ON;"),
        S("INSERT INTO [dbo].[Orders] ([Id], [Code], [Title])"), S("VALUES (4, N'D', N'four');"), S(""),
        S("SET IDENTITY_INSERT [dbo].[Orders] OFF;"),
    };
    const QStringList on{
        S("ALTER TABLE [dbo].[Orders] WITH CHECK CHECK CONSTRAINT [FK_Orders_Customers];"),
        S("ALTER TABLE [dbo].[Orders] CHECK CONSTRAINT [FK_Orders_Regions];"),
        S("ENABLE TRIGGER [dbo].[trg_Orders_Audit] ON [dbo].[Orders];"),
    };
    EXPECT_EQ(Script({SamePair(Orders(), {S("Id")})}),
              Lines(Head + Comment("Turn off foreign keys and triggers on the tables that change, while they change.") + body +
                    Comment("dbo.Orders") + changes +
                    Comment("Turn the foreign keys back on, checking every row, and the triggers back on.") + on + End));
}

TEST_F(SyncScriptTest, TriggersThatMayFireAreLeftOnButForeignKeysAreStillSwitched)
{
    sides.AnswerOrders();
    SyncOptions options;
    options.DisableTriggers = false;
    const QString script = Script({SamePair(Orders(), {S("Id")})}, options);
    EXPECT_FALSE(script.contains(S("TRIGGER")));
    EXPECT_TRUE(script.contains(S("ALTER TABLE [dbo].[Orders] NOCHECK CONSTRAINT [FK_Orders_Customers];\r\n"
                                  "ALTER TABLE [dbo].[Orders] NOCHECK CONSTRAINT [FK_Orders_Regions];\r\n\r\n")));
    EXPECT_TRUE(script.contains(S("CHECK CONSTRAINT [FK_Orders_Regions];\r\n\r\nGO\r\n")));
    EXPECT_FALSE(script.contains(S("FK_Orders_Old")));
}

// A name that holds a line script tools end a batch at would let what follows it run outside
// the guard: FK + line break + "GO -- x" + "COMMIT; DROP TABLE dbo.Payroll;" + "GO -- y" commits
// the partial sync and drops the table. Wherever a name reaches a statement, it is refused.
TEST_F(SyncScriptTest, ANameHoldingALineThatEndsABatchIsRefusedWhereverItReachesTheScript)
{
    using Tessary::Sql::Schema::DatabaseSchema;
    using Tessary::Sql::Schema::TableInfo;
    struct Place {
        const char* name;
        std::function<void(TableInfo&, DatabaseSchema&, QString&, const QString&)> set; // table, schema, key, evil name
    };
    const auto retarget = [](TableInfo& table, DatabaseSchema& schema) {
        for (auto& trigger : schema.Triggers)
            if (trigger.Parent == u"dbo.Orders")
                trigger.Parent = table.FullName();
    };
    const Place places[] = {
        {"foreign key", [](TableInfo& t, DatabaseSchema&, QString&, const QString& n) { t.ForeignKeys[0].Name = n; }},
        {"trigger", [](TableInfo&, DatabaseSchema& s, QString&, const QString& n) { s.Triggers[0].Name = n; }},
        {"trigger schema", [](TableInfo&, DatabaseSchema& s, QString&, const QString& n) { s.Triggers[0].Schema = n; }},
        {"schema", [&](TableInfo& t, DatabaseSchema& s, QString&, const QString& n) { t.Schema = n; retarget(t, s); }},
        {"table", [&](TableInfo& t, DatabaseSchema& s, QString&, const QString& n) { t.Name = n; retarget(t, s); }},
        {"column", [](TableInfo& t, DatabaseSchema&, QString&, const QString& n) { t.Columns[2].Name = n; }},
        {"key column", [](TableInfo& t, DatabaseSchema&, QString& key, const QString& n) { t.Columns[0].Name = n; key = n; }},
    };
    const char* const separators[] = {"GO -- x", "go 2 --x", "GO/* x */", "GO;", "\tgO\t", "GO-", "Go 5 5", "GO\u00a07", "GO"};
    const QString refusal = S("A name holds a line that reads GO, which would split the script. Sync this table straight to the target instead.");
    for (const Place& place : places) {
        for (const char* separator : separators) {
            const QString name = S("FK\r\n") + S(separator) + S("\r\nCOMMIT; DROP TABLE dbo.Payroll;\r\nGO -- y\r\nx");
            TableInfo table = Orders();
            DatabaseSchema schema = OrdersSchema();
            QString key = S("Id");
            place.set(table, schema, key, name);
            schema.Tables = {table};
            sides.AnswerOrders(); // each case reads the table once on each side
            QString partial;
            try {
                Script({SamePair(table, {key})}, {}, schema, &partial);
                ADD_FAILURE() << place.name << " / " << separator << ": accepted";
            } catch (const RowsmithException& e) {
                EXPECT_EQ(e.Message(), refusal) << place.name << " / " << separator;
            }
            EXPECT_FALSE(partial.contains(S("DROP TABLE"))) << place.name << " / " << separator;
        }
    }
}

} // namespace
