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

    QString Script(const QList<TablePair>& pairs, const SyncOptions& options = {})
    {
        StringWriter text;
        ScriptWriter script(text, 500);
        const SyncHeader header{S("ssrv"), S("src"), S("tsrv"), S("tgt"), QDateTime(QDate(2024, 5, 1), QTime(12, 30), QTimeZone(7200))};
        DataSync::WriteAsync(pairs, OrdersSchema(), sides.source, sides.target, options, header, script, {});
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

} // namespace
