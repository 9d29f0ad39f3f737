#include "engine/DataMatch.h"
#include "engine/RowComparer.h"
#include "engine/TableMatcher.h"

#include "engine/QStringPrinting.h"
#include "engine/Sync/SyncFixture.h"

#include <gtest/gtest.h>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
using Tessary::Sql::Schema::TableInfo;

namespace {

// A case-sensitive database pair: dbo.ORDERS stands before dbo.Orders in the catalog, and
// dbo.Orders holds CODE before Code. Keys, filters and choices are stored for both tables, the
// other table's first in each map, so that any lookup that takes the first match ignoring case
// reaches the wrong table or column.
TableInfo CasedOrders(const char* name, const char* foreignKey)
{
    TableInfo table = Table(S("dbo"), S(name), {Column(S("Id"), S("int"), false), Column(S("CODE"), S("nvarchar(10)")),
                                                Column(S("Code"), S("nvarchar(10)")), Column(S("Title"), S("nvarchar(20)"))});
    table.ForeignKeys = {Key(foreignKey, false, false)};
    return table;
}

struct CaseSensitivePair {
    Tessary::Sql::Schema::DatabaseSchema source = Database(S("src"), {CasedOrders("ORDERS", "FK_ORDERS"), CasedOrders("Orders", "FK_Orders")});
    Tessary::Sql::Schema::DatabaseSchema target = Database(S("tgt"), {CasedOrders("ORDERS", "FK_ORDERS"), CasedOrders("Orders", "FK_Orders")});
    MatchOptions match;
    SyncOptions sync;

    CaseSensitivePair()
    {
        match.Keys.Set(S("dbo.ORDERS"), {S("CODE")});
        match.Keys.Set(S("dbo.Orders"), {S("Code")});
        sync.DisableTriggers = false;
        sync.Where.Set(S("dbo.ORDERS"), S("Id > 100"));
        sync.Where.Set(S("dbo.Orders"), S("Id > 0"));
        TableChoice keep;
        keep.Delete = false;
        keep.Update = false;
        sync.Choices.Set(S("dbo.ORDERS"), keep);
        sync.Choices.Set(S("dbo.Orders"), TableChoice{});
    }
};

TEST(CaseSensitiveSyncTest, PairingSelectionFiltersAndChoicesReachTheTableAndColumnsSpelledExactly)
{
    const CaseSensitivePair names;
    DataMatch match;
    match.Tables = TableMatcher::Match(names.source, names.target, names.match);
    ASSERT_EQ(match.Tables.Pairs.size(), 2);

    const QList<TablePair> chosen = match.Select(QStringList({S("dbo.Orders")}));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0].Target.Name, S("Orders"));
    ASSERT_EQ(chosen[0].Key.size(), 1);
    EXPECT_EQ(chosen[0].Key[0].Target.Name, S("Code"));

    // Rows in pair column order (Id, CODE, Code, Title), in order of the key Code. Row A differs
    // in Title; B is only in the target. CODE's values sort the other way round, so a key read
    // from CODE would fail the order check or name the wrong row.
    Sides sides;
    sides.Answer({Row({Int(1), Text(u"z"), Text(u"A"), Text(u"new")})},
                 {Row({Int(1), Text(u"z"), Text(u"A"), Text(u"old")}), Row({Int(2), Text(u"y"), Text(u"B"), Text(u"b")})});
    RecordingWriter writer;
    DataSync::WriteAsync(chosen, names.target, sides.source, sides.target, names.sync, SyncHeader{}, writer, {});

    EXPECT_EQ(sides.log->Statements,
              QStringList({S("source: SELECT [Id], [CODE], [Code], [Title] FROM [dbo].[Orders] WHERE (Id > 0) ORDER BY [Code] COLLATE Latin1_General_100_BIN2"),
                           S("target: SELECT [Id], [CODE], [Code], [Title] FROM [dbo].[Orders] WHERE (Id > 0) ORDER BY [Code] COLLATE Latin1_General_100_BIN2")}));
    EXPECT_EQ(writer.Calls,
              QStringList({S("begin"), S("comment Turn off foreign keys and triggers on the tables that change, while they change."),
                           S("statement ALTER TABLE [dbo].[Orders] NOCHECK CONSTRAINT [FK_Orders];"), S("comment dbo.Orders"),
                           S("statement DELETE FROM [dbo].[Orders]\r\nWHERE [Code] = N'B' AND [Code] = (N'B') COLLATE Latin1_General_BIN2 AND (Id > 0);"),
                           S("statement UPDATE [dbo].[Orders]\r\nSET [Title] = N'new'\r\nWHERE [Code] = N'A' AND [Code] = (N'A') COLLATE Latin1_General_BIN2 AND (Id > 0);"),
                           S("comment Turn the foreign keys back on, checking every row, and the triggers back on."),
                           S("statement ALTER TABLE [dbo].[Orders] WITH CHECK CHECK CONSTRAINT [FK_Orders];"), S("end")}));
}

TEST(CaseSensitiveSyncTest, TheCompareTakesTheFilterOfTheExactSpellingAndElseTheFirstIgnoringCase)
{
    const CaseSensitivePair names;
    const TableMatch match = TableMatcher::Match(names.source, names.target, names.match);
    CompareOptions options;
    options.Where = names.sync.Where;
    EXPECT_EQ(RowComparer::FindWhere(options, S("dbo.Orders")), S("Id > 0"));
    EXPECT_EQ(RowComparer::FindWhere(options, S("dbo.ORDERS")), S("Id > 100"));
    EXPECT_EQ(RowComparer::FindWhere(options, S("DBO.orders")), S("Id > 100"));
    EXPECT_EQ(DataSync::FindChoice(names.sync, S("dbo.Orders")), TableChoice{});
    EXPECT_FALSE(DataSync::FindChoice(names.sync, S("dbo.ORDERS")).Delete);

    Sides sides;
    sides.Answer({}, {});
    sides.Answer({}, {});
    RowComparer::CompareAsync(match, match.Pairs, sides.source, sides.target, options, nullptr, {});
    ASSERT_EQ(sides.log->Statements.size(), 4);
    EXPECT_TRUE(sides.log->Statements[0].contains(S("FROM [dbo].[ORDERS] WHERE (Id > 100) ORDER BY [CODE]")));
    EXPECT_TRUE(sides.log->Statements[2].contains(S("FROM [dbo].[Orders] WHERE (Id > 0) ORDER BY [Code]")));
}

} // namespace
