/*
 * Checks the rules for a filter condition typed by a user and the SELECT statements that carry it.
 * RowFilter::Problem returns a reason or nothing, Check turns a reason into an exception that
 * names the table, and RowQuery::Select refuses a bad filter the same way before it gives out a
 * statement. Most statements are compared as whole strings, so a change in quoting, column order
 * or sort order shows up here.
 */
#include "engine/RowFilter.h"
#include "engine/RowQuery.h"
#include "engine/RowsmithException.h"
#include "engine/TableMatcher.h"

#include "support/engine/SchemaBuilders.h"

#include "engine/QStringPrinting.h"

#include <gtest/gtest.h>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

TEST(RowFilterTest, Problems)
{
    // A null second value means the filter is accepted. Marks inside '...', "..." or [...] are
    // plain text, and a doubled closing mark does not end the quoting: in 'x'' ; ' the semicolon
    // is still inside the string. "Id > 1) OR (1 = 1" has as many opening as closing brackets but
    // is refused, because the first one closes a bracket not yet opened, which would end the pair
    // that Select puts round the condition.
    const std::pair<const char*, const char*> cases[] = {
        {"Name = 'a;b'", nullptr},
        {"Name = 'a' ; DELETE FROM x", "it holds a ;, which would end the condition and start another statement."},
        {"Note = 'x -- y'", nullptr},
        {"Id > 1 -- old", "it holds a comment, which would hide the rest of the query."},
        {"Id > 1 /* old */", "it holds a comment, which would hide the rest of the query."},
        {"Id > 1 - -1", nullptr},
        {"(Id > 1", "it opens a bracket it never closes."},
        {"Id > 1)", "it closes a bracket it never opened."},
        {"Id > 1) OR (1 = 1", "it closes a bracket it never opened."},
        {"Name = 'abc", "it opens ' and never closes it."},
        {"[Col = 1", "it opens [ and never closes it."},
        {"\"Col = 1", "it opens \" and never closes it."},
        {"Name = 'it''s'", nullptr},
        {"[Odd]]Name] = 1", nullptr},
        {"\"a\"\"b\" = 1", nullptr},
        {"Name = '('", nullptr},
        {"[a;b] = '--' AND \"/*\" = 1", nullptr},
        {"Name = 'x'' ; '", nullptr},
        {"(A = 1) AND (B IN (1, 2))", nullptr},
        {"A = 1; --", "it holds a ;, which would end the condition and start another statement."},
    };
    for (const auto& [filter, problem] : cases) {
        const auto found = RowFilter::Problem(S(filter));
        // The filter itself is printed on a failure, since the cases have no names.
        if (problem)
            EXPECT_EQ(found, S(problem)) << filter;
        else
            EXPECT_FALSE(found) << filter << ": " << found.value_or(QString()).toStdString();
    }
}

TEST(RowFilterTest, CheckNamesTheTableAndIgnoresBlankFilters)
{
    // No filter and a filter of spaces both mean that the whole table is read, so neither may
    // throw.
    EXPECT_NO_THROW(RowFilter::Check(S("dbo.T"), std::nullopt));
    EXPECT_NO_THROW(RowFilter::Check(S("dbo.T"), S("   ")));
    try {
        RowFilter::Check(S("dbo.T"), S("(A = 1"));
        FAIL();
    } catch (const RowsmithException& e) {
        // The reason from Problem stands in the middle, between the table's name and a hint with a
        // valid example.
        EXPECT_EQ(e.Message(), S("The filter for dbo.T can not be used: it opens a bracket it never closes. Give one condition, such as Created >= '2024-01-01'."));
    }
}

TablePair OrdersPair()
{
    const auto source = Table(S("dbo"), S("Orders"),
                              {Column(S("Id"), S("int")), Column(S("Title"), S("nvarchar(50)")), Column(S("Code"), S("varchar(10)")),
                               Column(S("Area"), S("geography"))});
    // Names that hold a closing bracket make the quoting visible: Order]s must be written as
    // [Order]]s], or the name would end early.
    auto target = Table(S("sales"), S("Order]s"),
                        {Column(S("ID"), S("bigint")), Column(S("Title"), S("nvarchar(60)")), Column(S("co]de"), S("char(10)")),
                         Column(S("Area"), S("geography"))});
    // The key columns are named as Code and then Id, against their order in the table, so a
    // statement sorted in table order would fail the tests below.
    auto pair = TableMatcher::Pair(source, source, QStringList({S("Code"), S("Id")})).Pair.value();
    // The target side's own names and types, as a pairing that matched them would give.
    pair.Target = target;
    // Columns are matched by position, so the target's list must keep the order of the source's
    // list.
    for (qsizetype i = 0; i < pair.Columns.size(); ++i)
        pair.Columns[i].Target = target.Columns[i];
    // Set after the loop so that the key columns carry the target's names and types too. Index 2
    // is Code and index 0 is Id.
    pair.Key = {pair.Columns[2], pair.Columns[0]};
    return pair;
}

TEST(RowQueryTest, StatementsOfBothSides)
{
    const TablePair pair = OrdersPair();
    // The geography column is read as bytes and keeps its name through the alias. The text key is
    // sorted by a binary collation, which gives one order on both servers whatever collation the
    // column has, and the int key is sorted as it is.
    EXPECT_EQ(RowQuery::Select(pair, false, S("Created >= '2024-01-01'")),
              S("SELECT [Id], [Title], [Code], CAST([Area] AS varbinary(max)) AS [Area] FROM [dbo].[Orders] WHERE (Created >= '2024-01-01') "
                "ORDER BY CAST([Code] AS nvarchar(4000)) COLLATE Latin1_General_100_BIN2, [Id]"));
    // The target side uses its own names throughout, and a filter of spaces leaves out the WHERE
    // clause.
    EXPECT_EQ(RowQuery::Select(pair, true, S("  ")),
              S("SELECT [ID], [Title], [co]]de], CAST([Area] AS varbinary(max)) AS [Area] FROM [sales].[Order]]s] "
                "ORDER BY CAST([co]]de] AS nvarchar(4000)) COLLATE Latin1_General_100_BIN2, [ID]"));
    // Cuts away the text from ORDER BY on and the text up to the table name, leaving the clause.
    // The spaces round the condition are kept as typed.
    EXPECT_EQ(RowQuery::Select(pair, true, S(" A = 1 ")).section(S(" ORDER BY"), 0, 0).section(S("]s]"), 1), S(" WHERE ( A = 1 )"));
}

// Unicode text needs just the collation, while char is cast to nvarchar first, so its order does
// not hang on a code page. Type names are matched in either case. A hierarchyid is sorted as
// itself although it is selected as bytes.
TEST(RowQueryTest, OrderEntriesByType)
{
    EXPECT_EQ(RowQuery::Order(S("N"), S("nvarchar(max)")), S("[N] COLLATE Latin1_General_100_BIN2"));
    EXPECT_EQ(RowQuery::Order(S("N"), S("NCHAR(4)")), S("[N] COLLATE Latin1_General_100_BIN2"));
    EXPECT_EQ(RowQuery::Order(S("C"), S("char(4)")), S("CAST([C] AS nvarchar(4000)) COLLATE Latin1_General_100_BIN2"));
    EXPECT_EQ(RowQuery::Order(S("G"), S("uniqueidentifier")), S("[G]"));
    EXPECT_EQ(RowQuery::Order(S("H"), S("hierarchyid")), S("[H]"));
    EXPECT_EQ(RowQuery::Expression(S("H"), S("hierarchyid")), S("CAST([H] AS varbinary(max)) AS [H]"));
    EXPECT_EQ(RowQuery::Expression(S("x"), S("xml")), S("[x]"));
}

// The statement asked for is the target's, yet the message names dbo.Orders, since filters are
// given under the source's table name.
TEST(RowQueryTest, RefusedFilterNamesTheSourceTable)
{
    try {
        RowQuery::Select(OrdersPair(), true, S("A = 1; DROP TABLE x"));
        FAIL();
    } catch (const RowsmithException& e) {
        EXPECT_TRUE(e.Message().startsWith(S("The filter for dbo.Orders can not be used: it holds a ;")));
    }
}

} // namespace
