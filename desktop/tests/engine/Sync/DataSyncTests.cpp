#include "engine/RowIds.h"
#include "engine/RowsmithException.h"
#include "platform/core/Exceptions.h"

#include "engine/QStringPrinting.h"
#include "engine/Sync/SyncFixture.h"

#include <gtest/gtest.h>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;

namespace {

const QString NothingToChange = S("comment The target already matches the source, so there is nothing to change.");

class DataSyncTest : public ::testing::Test {
protected:
    SyncSummary Write(const QList<TablePair>& pairs, const SyncOptions& options = {})
    {
        return DataSync::WriteAsync(pairs, OrdersSchema(), sides.source, sides.target, options, SyncHeader{}, writer, {});
    }

    Sides sides;
    RecordingWriter writer;
    TablePair orders = SamePair(Orders(), {S("Id")});
};

TEST_F(DataSyncTest, ATableGivesItsCommentThenDeletesUpdatesAndInsertsEachInKeyOrder)
{
    sides.Answer({Row({Int(1), Text(u"A"), Text(u"x")}), Row({Int(3), Text(u"C"), Text(u"new")}), Row({Int(5), Text(u"E"), Text(u"e")}),
                  Row({Int(6), Text(u"F"), Text(u"new")}), Row({Int(7), Text(u"G"), Text(u"g")})},
                 {Row({Int(2), Text(u"B"), Text(u"b")}), Row({Int(3), Text(u"C"), Text(u"old")}), Row({Int(4), Text(u"D"), Text(u"d")}),
                  Row({Int(6), Text(u"F"), Text(u"old")})});
    QList<SyncProgress> steps;
    SyncOptions options;
    options.DisableTriggers = false;
    options.Progress = [&](const SyncProgress& step) { steps.append(step); };
    const SyncSummary summary = Write({orders}, options);

    const QStringList calls = writer.Calls;
    ASSERT_EQ(calls.size(), 18);
    EXPECT_EQ(calls.mid(0, 2), QStringList({S("begin"), S("comment Turn off foreign keys and triggers on the tables that change, while they change.")}));
    EXPECT_EQ(calls[4], S("comment dbo.Orders"));
    EXPECT_EQ(calls.mid(5, 8),
              QStringList({S("statement DELETE FROM [dbo].[Orders]\r\nWHERE [Id] = 2;"), S("statement DELETE FROM [dbo].[Orders]\r\nWHERE [Id] = 4;"),
                           S("statement UPDATE [dbo].[Orders]\r\nSET [Title] = N'new'\r\nWHERE [Id] = 3;"),
                           S("statement UPDATE [dbo].[Orders]\r\nSET [Title] = N'new'\r\nWHERE [Id] = 6;"),
                           S("statement SET IDENTITY_INSERT [dbo].[Orders] ON;"),
                           S("statement INSERT INTO [dbo].[Orders] ([Id], [Code], [Title])\r\nVALUES (1, N'A', N'x');"),
                           S("statement INSERT INTO [dbo].[Orders] ([Id], [Code], [Title])\r\nVALUES (5, N'E', N'e');"),
                           S("statement INSERT INTO [dbo].[Orders] ([Id], [Code], [Title])\r\nVALUES (7, N'G', N'g');")}));
    EXPECT_EQ(calls[13], S("statement SET IDENTITY_INSERT [dbo].[Orders] OFF;"));
    EXPECT_EQ(calls.last(), S("end"));

    EXPECT_EQ(summary.Tables, QList<TableSync>({TableSync{S("dbo.Orders"), 2, 2, 3, 0}}));
    EXPECT_EQ(summary.Changes(), 7);
    EXPECT_TRUE(summary.Notes.isEmpty());
    EXPECT_FALSE(summary.KeptScript);
    EXPECT_EQ(steps, QList<SyncProgress>({{SyncStage::Reading, S("dbo.Orders"), 0, 1}, {SyncStage::Changing, S("dbo.Orders"), 0, 1}}));
}

TEST_F(DataSyncTest, EveryTableReportsItsReadingAndOnlyChangingTablesReportTheirChanges)
{
    sides.Answer({Row({Int(1), Text(u"a")})}, {});
    sides.Answer({Row({Int(1), Text(u"same")})}, {Row({Int(1), Text(u"same")})});
    sides.Answer({}, {Row({Int(2), Text(u"gone")})});
    QStringList steps;
    SyncOptions options;
    options.Progress = [&](const SyncProgress& step) { steps.append(step.Describe(S("Syncing"))); };
    const SyncSummary summary =
        Write({SamePair(Keyed(S("A")), {S("Id")}), SamePair(Keyed(S("B")), {S("Id")}), SamePair(Keyed(S("C")), {S("Id")})}, options);
    EXPECT_EQ(steps, QStringList({S("Reading dbo.A (1 of 3)"), S("Reading dbo.B (2 of 3)"), S("Reading dbo.C (3 of 3)"),
                                  S("Syncing dbo.A (1 of 2)"), S("Syncing dbo.C (2 of 2)")}));
    EXPECT_EQ(summary.Tables, QList<TableSync>({TableSync{S("dbo.A"), 0, 0, 1, 0}, TableSync{S("dbo.B"), 0, 0, 0, 0},
                                                TableSync{S("dbo.C"), 1, 0, 0, 0}}));
    EXPECT_FALSE(writer.Calls.contains(S("comment dbo.B")));
}

TEST_F(DataSyncTest, WithoutIdentityColumnsOrInsertsThereIsNoIdentityInsert)
{
    auto table = Orders();
    table.Columns[0].IsIdentity = false;
    sides.Answer({Row({Int(1), Text(u"A"), Text(u"x")})}, {});
    Write({SamePair(table, {S("Id")})});
    EXPECT_FALSE(writer.Calls.join(u'\n').contains(S("IDENTITY_INSERT")));

    RecordingWriter deletesOnly;
    sides.Answer({}, {Row({Int(1), Text(u"A"), Text(u"x")})});
    DataSync::WriteAsync({orders}, OrdersSchema(), sides.source, sides.target, {}, SyncHeader{}, deletesOnly, {});
    EXPECT_FALSE(deletesOnly.Calls.join(u'\n').contains(S("IDENTITY_INSERT")));
    EXPECT_TRUE(deletesOnly.Calls.contains(S("comment dbo.Orders")));
}

TEST_F(DataSyncTest, TheSecondOfThreeTablesFailingToCompareStopsTheSyncBeforeTheWriterBegins)
{
    sides.Answer({Row({Int(1), Text(u"new")})}, {});
    sides.source.Answer(Failing({}, 0, S("Conversion failed when converting the nvarchar value 'Secret Name' to data type int.")));
    sides.target.Answer(QList<DataRow>{});
    const QList<TablePair> pairs{SamePair(Keyed(S("A")), {S("Id")}), SamePair(Keyed(S("B")), {S("Id")}), SamePair(Keyed(S("C")), {S("Id")})};
    try {
        Write(pairs);
        FAIL() << "no failure";
    } catch (const RowsmithException& e) {
        EXPECT_TRUE(e.Message().startsWith(S("dbo.B could not be compared, so no sync was made: "))) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(S("Secret Name")));
    }
    EXPECT_TRUE(writer.Calls.isEmpty());
    EXPECT_EQ(sides.log->Statements.size(), 4); // table C was never read
}

TEST_F(DataSyncTest, RowsTheChoicesRefuseAreOnlyCountedAndLeaveTheTableUnchanged)
{
    const QList<DataRow> source{Row({Int(1), Text(u"A"), Text(u"x")}), Row({Int(2), Text(u"B"), Text(u"new")})};
    const QList<DataRow> target{Row({Int(2), Text(u"B"), Text(u"old")}), Row({Int(3), Text(u"C"), Text(u"c")})};
    TableChoice noFlags{false, false, false, {}};
    TableChoice skipAll;
    skipAll.Skip = {RowIds::Of(orders, {Int(1)}), RowIds::Of(orders, {Int(2)}), RowIds::Of(orders, {Int(3)})};
    for (const TableChoice& choice : {noFlags, skipAll}) {
        sides.Answer(source, target);
        RecordingWriter calls;
        SyncOptions options;
        options.Choices.Set(S("DBO.ORDERS"), choice);
        QList<SyncProgress> steps;
        options.Progress = [&](const SyncProgress& step) { steps.append(step); };
        const SyncSummary summary =
            DataSync::WriteAsync({orders}, OrdersSchema(), sides.source, sides.target, options, SyncHeader{}, calls, {});
        EXPECT_EQ(summary.Tables, QList<TableSync>({TableSync{S("dbo.Orders"), 0, 0, 0, 3}}));
        EXPECT_EQ(calls.Calls, QStringList({S("begin"), S("comment This script changes nothing: your choices leave 3 rows as "
                                                         "they are."),
                                            S("end")}));
        EXPECT_EQ(steps.size(), 1);
    }
}

TEST_F(DataSyncTest, EachFlagAndSkippedRowRefusesOnlyItsOwnChanges)
{
    sides.Answer({Row({Int(1), Text(u"A"), Text(u"x")}), Row({Int(2), Text(u"B"), Text(u"new")}), Row({Int(4), Text(u"D"), Text(u"new")})},
                 {Row({Int(2), Text(u"B"), Text(u"old")}), Row({Int(3), Text(u"C"), Text(u"c")}), Row({Int(4), Text(u"D"), Text(u"old")})});
    SyncOptions options;
    TableChoice choice;
    choice.Delete = false;
    choice.Skip = {RowIds::Of(orders, {Int(2)})};
    options.Choices.Set(S("dbo.orders"), choice);
    const SyncSummary summary = Write({orders}, options);
    EXPECT_EQ(summary.Tables, QList<TableSync>({TableSync{S("dbo.Orders"), 0, 1, 1, 2}}));
    const QString all = writer.Calls.join(u'\n');
    EXPECT_TRUE(all.contains(S("WHERE [Id] = 4;")));
    EXPECT_FALSE(all.contains(S("WHERE [Id] = 2;")));
    EXPECT_FALSE(all.contains(S("DELETE")));
}

TEST_F(DataSyncTest, DifferencesInIdentityColumnsAreLeftWithOneNote)
{
    auto table = Table(S("dbo"), S("T"), {Column(S("Code"), S("nvarchar(10)")), Column(S("Id"), S("int")), Column(S("Row"), S("bigint")),
                                          Column(S("Title"), S("nvarchar(10)"))});
    table.Columns[1].IsIdentity = true;
    table.Columns[2].IsIdentity = true;
    const TablePair pair = SamePair(table, {S("Code")});
    sides.Answer({Row({Text(u"a"), Int(1), Int(10), Text(u"same")}), Row({Text(u"b"), Int(2), Int(20), Text(u"new")}),
                  Row({Text(u"c"), Int(3), Int(31), Text(u"same")})},
                 {Row({Text(u"a"), Int(9), Int(10), Text(u"same")}), Row({Text(u"b"), Int(8), Int(20), Text(u"old")}),
                  Row({Text(u"c"), Int(3), Int(30), Text(u"same")})});
    const SyncSummary summary = Write({pair});
    EXPECT_EQ(summary.Tables.front().Updated, 1);
    EXPECT_EQ(summary.Notes, QStringList({S("dbo.T: Id, Row differ in some rows but are identity columns, which SQL Server does not let "
                                            "change, so they are left as they are.")}));
    EXPECT_TRUE(writer.Calls.contains(S("statement UPDATE [dbo].[T]\r\nSET [Title] = N'new'\r\nWHERE [Code] = N'b' AND [Code] = "
                                        "(N'b') COLLATE Latin1_General_BIN2;")));
}

TEST_F(DataSyncTest, ConditionsMatchNullKeysTextKeysUnderBothCollationsAndEveryKeyColumn)
{
    auto table = Table(S("dbo"), S("T"), {Column(S("Name"), S("varchar(10)")), Column(S("N"), S("int")), Column(S("V"), S("int"))});
    const TablePair pair = SamePair(table, {S("N"), S("Name")});
    const QList<ValueKind> kinds{ValueKind::Text, ValueKind::Integer, ValueKind::Integer};
    EXPECT_EQ(DataSync::Condition(pair, kinds, {Text(u"it's"), Int(5), Int(0)}),
              S("[N] = 5 AND [Name] = 'it''s' AND [Name] = ('it''s') COLLATE Latin1_General_BIN2"));
    EXPECT_EQ(DataSync::Condition(pair, kinds, {std::monostate{}, std::monostate{}, Int(0)}), S("[N] IS NULL AND [Name] IS NULL"));
}

TEST_F(DataSyncTest, ARowFilterNarrowsEveryDeleteAndUpdateAndTheReads)
{
    sides.Answer({Row({Int(2), Text(u"B"), Text(u"new")})}, {Row({Int(1), Text(u"A"), Text(u"a")}), Row({Int(2), Text(u"B"), Text(u"old")})});
    SyncOptions options;
    options.Where.Set(S("DBO.Orders"), S("Code <> 'Z'"));
    Write({orders}, options);
    EXPECT_TRUE(writer.Calls.contains(S("statement DELETE FROM [dbo].[Orders]\r\nWHERE [Id] = 1 AND (Code <> 'Z');")));
    EXPECT_TRUE(writer.Calls.contains(S("statement UPDATE [dbo].[Orders]\r\nSET [Title] = N'new'\r\nWHERE [Id] = 2 AND (Code <> 'Z');")));
    EXPECT_TRUE(sides.log->Statements.front().contains(S(" WHERE (Code <> 'Z') ORDER BY")));

    const QList<ValueKind> kinds{ValueKind::Integer, ValueKind::Text, ValueKind::Text};
    EXPECT_EQ(DataSync::Delete(orders, kinds, {Int(1), Text(u"A"), Text(u"a")}, S("  ")), S("DELETE FROM [dbo].[Orders]\r\nWHERE [Id] = 1;"));
}

TEST_F(DataSyncTest, TwoPairsWithOneTargetTableAreRefusedBeforeAnythingIsRead)
{
    TablePair upper = orders;
    upper.Source.Name = S("ORDERS");
    try {
        Write({orders, upper});
        FAIL() << "no failure";
    } catch (const RowsmithException& e) {
        EXPECT_EQ(e.Message(), S("dbo.Orders and dbo.ORDERS both pair with the target table dbo.Orders, so no sync was made. Choose one "
                                 "of them."));
    }
    EXPECT_TRUE(sides.log->Statements.isEmpty());
    EXPECT_TRUE(writer.Calls.isEmpty());
}

TEST_F(DataSyncTest, NoPairsStillBeginAndEndTheWriter)
{
    const SyncSummary summary = Write({});
    EXPECT_EQ(writer.Calls, QStringList({S("begin"), NothingToChange, S("end")}));
    EXPECT_TRUE(summary.Tables.isEmpty());
    EXPECT_TRUE(summary.Notes.isEmpty());
}

TEST_F(DataSyncTest, AKeyColumnThatIsNotComparedIsAProgrammingError)
{
    TablePair broken = orders;
    broken.Key = {ColumnPair{Column(S("Gone"), S("int")), Column(S("Gone"), S("int"))}};
    try {
        DataSync::IndexOf(broken, broken.Key.front());
        FAIL() << "no failure";
    } catch (const Tessary::Platform::Core::ArgumentException& e) {
        EXPECT_EQ(e.Message(), S("The key column Gone is not compared."));
        EXPECT_EQ(e.ParamName(), S("Key"));
    }
}

TEST(SyncProgressTest, DescribeCountsFromOne)
{
    EXPECT_EQ((SyncProgress{SyncStage::Changing, S("dbo.Orders"), 1, 5}.Describe(S("Syncing"))), S("Syncing dbo.Orders (2 of 5)"));
    EXPECT_EQ((SyncProgress{SyncStage::Reading, S("dbo.A"), 0, 3}.Describe(S("Syncing"))), S("Reading dbo.A (1 of 3)"));
}

} // namespace
