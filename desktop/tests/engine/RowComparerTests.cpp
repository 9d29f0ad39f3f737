/*
 * Runs the row comparison against two scripted connections and checks its results, the SQL it
 * sends and the order in which it lets go of readers and commands. A test queues rows for a side
 * with Answer, calls one of RowComparer's entry points with a pair made from one table matched to
 * itself, then looks at the result and at the log both connections write to. Queued answers are
 * used up in order, one for a statement, so they must be queued in the order the tables are
 * compared. A side with nothing queued reads as an empty table.
 */
#include "engine/DataValues.h"
#include "engine/RowComparer.h"
#include "engine/RowStream.h"
#include "engine/RowsmithException.h"
#include "engine/TableMatcher.h"
#include "platform/core/Exceptions.h"

#include "support/engine/SchemaBuilders.h"
#include "support/engine/ScriptedRows.h"
#include "support/engine/ValueBuilders.h"

#include "engine/QStringPrinting.h"

#include <gtest/gtest.h>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
using Tessary::Platform::Core::CancellationTokenSource;
using Tessary::Platform::Core::OperationCanceledException;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// dbo.<name> (Id int key, Name nvarchar(20), Amount decimal(9,2)).
TablePair Pair(const char* name = "T")
{
    // The unique index on Id is what gives the pair its key, since no key columns are passed to
    // the matcher. Both sides use the same table, so a difference in a result comes from the rows
    // and not from the schema.
    const auto table = Table(S("dbo"), S(name),
                             {Column(S("Id"), S("int")), Column(S("Name"), S("nvarchar(20)")), Column(S("Amount"), S("decimal(9,2)"))},
                             {Index(S("PK"), {S("Id")}, true)});
    // value() throws when the matcher gave no pair, which fails the calling test at once instead
    // of letting it compare nothing.
    return TableMatcher::Pair(table, table, std::nullopt).Pair.value();
}

// The defaults make R(1) on one side equal to R(1) on the other, so a test spells out just the
// values it wants to differ. The amount is given as text to keep its scale: "1.50" and "1.5" reach
// the comparer as differently written decimals.
DataRow R(qint64 id, const char16_t* name = u"n", const char* amount = "1.00")
{
    return Row({id, QString::fromUtf16(name), ExactDecimal::Parse(QString::fromLatin1(amount))});
}

// Both connections write to one log, so the events of the two sides can be checked as a single
// sequence. The log must stay declared first: members are initialised in declaration order, and
// source and target take it in their initialisers.
struct Sides {
    std::shared_ptr<ScriptLog> log = std::make_shared<ScriptLog>();
    ScriptedConnection source{S("source"), log};
    ScriptedConnection target{S("target"), log};
};

// Gives the state and first key value of the kept rows in their order, such as "Different 3,
// OnlyInTarget 4". Further key columns would not show, which is enough for tables keyed by one
// column.
QString Walked(const QList<RowDifference>& rows)
{
    QStringList out;
    for (const RowDifference& d : rows)
        out.append(ToString(d.State) + u' ' + DataValues::Display(d.Key.at(0)));
    return out.join(QStringLiteral(", "));
}

// Source keys 1, 2, 4 meet target keys 2, 3, 4. The lower key goes first: 1 has no target, 2
// matches, 3 has no source, and 4 matches with "four" against "FOUR", which counts as a difference
// because case matters.
TEST(RowComparerTest, MergeWalksBothStreamsInKeyOrder)
{
    Sides sides;
    sides.source.Answer(QList<DataRow>{R(1), R(2), R(4, u"four")});
    sides.target.Answer(QList<DataRow>{R(2), R(3), R(4, u"FOUR")});
    QStringList seen;
    RowComparer::MergeAsync(Pair(), sides.source, sides.target, std::nullopt,
                            [&](const RowComparer::MergedRow& row, auto) {
                                // Difference() is taken inside the callback, while the merge still
                                // stands on this row.
                                const RowDifference d = row.Difference();
                                // The S and T marks show which sides hold a row, so a one-sided
                                // state that still carried the other side's row would fail here.
                                seen.append(ToString(d.State) + u' ' + DataValues::Display(d.Key.at(0)) + u' ' +
                                            (d.Source ? u'S' : u'-') + (d.Target ? u'T' : u'-') + u' ' + d.Columns.join(u','));
                                return true;
                            },
                            {});
    EXPECT_EQ(seen, QStringList({S("OnlyInSource 1 S- "), S("Same 2 ST "), S("OnlyInTarget 3 -T "), S("Different 4 ST Name")}));
    EXPECT_EQ(sides.log->Statements,
              QStringList({S("source: SELECT [Id], [Name], [Amount] FROM [dbo].[T] ORDER BY [Id]"),
                           S("target: SELECT [Id], [Name], [Amount] FROM [dbo].[T] ORDER BY [Id]")}));
    // Readers go before commands, and the target before the source, the reverse of how they were
    // opened. No cancel appears because both streams were read to their end.
    EXPECT_EQ(sides.log->Events, QStringList({S("source execute"), S("target execute"), S("target reader disposed"),
                                              S("source reader disposed"), S("target command disposed"), S("source command disposed")}));
}

// Row 1 is the same although 1.50 and 1.5 are written differently, and row 2 is the same because
// trailing spaces do not count. Row 3 differs in two columns. After that source 5 meets target 4,
// so the target's row is reported first.
TEST(RowComparerTest, CountsKeptRowsAndColumnChanges)
{
    Sides sides;
    sides.source.Answer(QList<DataRow>{R(1, u"a", "1.50"), R(2, u"b  ", "2.00"), R(3, u"c", "3.00"), R(5)});
    sides.target.Answer(QList<DataRow>{R(1, u"a", "1.5"), R(2, u"b", "2.00"), R(3, u"C", "3.10"), R(4)});
    const TableComparison result = RowComparer::CompareTableAsync(Pair(), sides.source, sides.target, std::nullopt, 10, nullptr, {});
    EXPECT_EQ(result.Table, S("dbo.T"));
    EXPECT_EQ(result.Same, 2);
    EXPECT_EQ(result.Different, 1);
    EXPECT_EQ(result.OnlyInSource, 1);
    EXPECT_EQ(result.OnlyInTarget, 1);
    EXPECT_EQ(Walked(result.Rows), S("Different 3, OnlyInTarget 4, OnlyInSource 5"));
    // Changed columns come in table order, and one row can add to the count of several columns:
    // row 3 adds one to Name and one to Amount.
    EXPECT_EQ(result.Rows[0].Columns, QStringList({S("Name"), S("Amount")}));
    EXPECT_EQ(result.ColumnChanges.Value(S("Name")), 1);
    EXPECT_EQ(result.ColumnChanges.Value(S("Amount")), 1);
    // A column without changes has no entry at all, rather than an entry of zero.
    EXPECT_FALSE(result.ColumnChanges.Contains(S("Id")));
    EXPECT_FALSE(result.MoreRows);
    EXPECT_FALSE(result.IsIdentical());
}

TEST(RowComparerTest, EmptySidesAndTheRowLimit)
{
    {
        // Nothing is queued, so both sides are empty. A limit of 0 must not set MoreRows by
        // itself; a difference has to be left out for that.
        Sides sides;
        const auto result = RowComparer::CompareTableAsync(Pair(), sides.source, sides.target, std::nullopt, 0, nullptr, {});
        EXPECT_TRUE(result.IsIdentical());
        EXPECT_EQ(result.Same + result.Different + result.OnlyInSource + result.OnlyInTarget, 0);
        EXPECT_FALSE(result.MoreRows);
    }
    {
        Sides sides;
        sides.source.Answer(QList<DataRow>{R(1), R(2)});
        const auto result = RowComparer::CompareTableAsync(Pair(), sides.source, sides.target, std::nullopt, 5, nullptr, {});
        EXPECT_EQ(Walked(result.Rows), S("OnlyInSource 1, OnlyInSource 2"));
        // A row found on one side leaves the other side's row unset, so callers must test it
        // before use.
        EXPECT_FALSE(result.Rows[0].Target);
    }
    // The values are the limit, the rows kept and whether more exist, against three differences. A
    // limit of 3 is filled exactly and reports no more, while 2 leaves one row out and does.
    const std::tuple<int, int, bool> limits[] = {{0, 0, true}, {3, 3, false}, {2, 2, true}};
    for (const auto& [limit, kept, more] : limits) {
        Sides sides;
        sides.source.Answer(QList<DataRow>{R(1), R(2), R(3)});
        // Collects the keys handed to the callback, to compare them with the rows that were kept.
        std::vector<qint64> passedOn;
        const auto result = RowComparer::CompareTableAsync(
            Pair(), sides.source, sides.target, std::nullopt, limit,
            [&](const RowDifference& d, auto) { passedOn.push_back(std::get<qint64>(d.Key[0])); }, {});
        EXPECT_EQ(result.Rows.size(), kept) << limit;
        EXPECT_EQ(result.MoreRows, more) << limit;
        // The limit bounds the kept list and not the callback: even with limit 0 the keys 1, 2 and
        // 3 are passed on.
        EXPECT_EQ(passedOn, (std::vector<qint64>{1, 2, 3})) << limit;
    }
}

// With a limit of 1 just row 1 is kept, but the totals cover the whole table. Name changes in rows
// 1 and 2 and Amount in row 2. Row 3 exists on one side, so it adds to OnlyInSource and to no
// column.
TEST(RowComparerTest, RowsPastTheLimitStillCountTheirColumns)
{
    Sides sides;
    sides.source.Answer(QList<DataRow>{R(1, u"a"), R(2, u"b", "2.00"), R(3)});
    sides.target.Answer(QList<DataRow>{R(1, u"A"), R(2, u"B", "2.50")});
    const auto result = RowComparer::CompareTableAsync(Pair(), sides.source, sides.target, std::nullopt, 1, nullptr, {});
    EXPECT_EQ(Walked(result.Rows), S("Different 1"));
    EXPECT_TRUE(result.MoreRows);
    EXPECT_EQ(result.Different, 2);
    EXPECT_EQ(result.OnlyInSource, 1);
    EXPECT_EQ(result.ColumnChanges.Value(S("Name")), 2);
    EXPECT_EQ(result.ColumnChanges.Value(S("Amount")), 1);
}

// Two equal rows raise the Same count without using up the limit or reaching the callback. A
// caller that needs the equal rows themselves has to ask for a page of that state.
TEST(RowComparerTest, SameRowsAreNeitherKeptNorPassedOn)
{
    Sides sides;
    sides.source.Answer(QList<DataRow>{R(1), R(2)});
    sides.target.Answer(QList<DataRow>{R(1), R(2)});
    int passedOn = 0;
    const auto result = RowComparer::CompareTableAsync(Pair(), sides.source, sides.target, std::nullopt, 5,
                                                       [&](const RowDifference&, auto) { ++passedOn; }, {});
    EXPECT_EQ(result.Same, 2);
    EXPECT_TRUE(result.Rows.isEmpty());
    EXPECT_EQ(passedOn, 0);
    EXPECT_TRUE(result.IsIdentical());
}

TEST(RowComparerTest, KeysCompareByKindWhileColumnsCompareBySameness)
{
    // A datetimeoffset key: same instant, other offset, so matched but different in the key.
    const auto table = Table(S("dbo"), S("Times"), {Column(S("At"), S("datetimeoffset")), Column(S("Note"), S("varchar(9)"))},
                             {Index(S("PK"), {S("At")}, true)});
    const TablePair pair = TableMatcher::Pair(table, table, std::nullopt).Pair.value();
    Sides sides;
    sides.source.Answer(QList<DataRow>{Row({AtOffset(2024, 1, 1, 12, 0, 0), S("x")})});
    // 13:00 at an offset of 60 minutes is the same instant as 12:00 at offset 0, so the merge
    // pairs the two rows. The padded note equals "x", which leaves the key column as the one
    // difference.
    sides.target.Answer(QList<DataRow>{Row({AtOffset(2024, 1, 1, 13, 0, 60), S("x   ")})});
    const auto result = RowComparer::CompareTableAsync(pair, sides.source, sides.target, std::nullopt, 5, nullptr, {});
    // Keys that failed to match would give two one-sided rows here. The assertion also guards the
    // indexing below.
    ASSERT_EQ(result.Rows.size(), 1);
    EXPECT_EQ(result.Rows[0].State, RowState::Different);
    EXPECT_EQ(result.Rows[0].Columns, QStringList({S("At")}));
}

// A merge is sound only while keys rise strictly on both sides. A repeat or a step back ends that
// table with an error, keeps what was counted so far, and leaves the next table to run normally.
TEST(RowComparerTest, RepeatedAndBackwardKeysStopOnlyThatTable)
{
    // The last value is how many rows were counted before the stop. For the backward case that is
    // 3: key 1 is the same, 2 is found in the target alone, 3 is the same, and then the source
    // returns 2. Two null keys count as equal, so the second one is a repeat.
    const struct {
        const char* name;
        QList<DataRow> source, target;
        const char* error;
        qint64 counted;
    } cases[] = {
        {"duplicate in target", {R(1), R(2), R(3)}, {R(1), R(2), R(2)}, "Two rows in the target have the same key, so the key does not identify one row. Choose key columns that do.", 2},
        {"backward in source", {R(1), R(3), R(2)}, {R(1), R(2), R(3)}, "Rows in the source came back out of key order, so they can not be matched safely.", 3},
        {"null keys repeat", {Row({DataValue{}, S("a"), Dec("1")}), Row({DataValue{}, S("b"), Dec("1")})}, {}, "Two rows in the source have the same key, so the key does not identify one row. Choose key columns that do.", 1},
    };
    for (const auto& c : cases) {
        Sides sides;
        sides.source.Answer(c.source);
        sides.target.Answer(c.target);
        // The second answer on each side belongs to table B. It must be queued after the faulty
        // rows, which table A uses up.
        sides.source.Answer(QList<DataRow>{R(7)});
        sides.target.Answer(QList<DataRow>{R(7)});
        const auto result = RowComparer::CompareAsync({S("S"), S("T"), {}, {}}, {Pair("A"), Pair("B")}, sides.source, sides.target, {}, nullptr, {});
        ASSERT_EQ(result.Tables.size(), 2) << c.name;
        EXPECT_EQ(result.Tables[0].Error, S(c.error)) << c.name;
        EXPECT_EQ(result.Tables[0].Same + result.Tables[0].Different + result.Tables[0].OnlyInSource + result.Tables[0].OnlyInTarget, c.counted) << c.name;
        // A table that stopped early is not identical, whatever its counts say, because its
        // remaining rows were not compared.
        EXPECT_FALSE(result.Tables[0].IsIdentical()) << c.name;
        EXPECT_TRUE(result.Tables[1].IsIdentical()) << c.name;
        EXPECT_EQ(result.Tables[1].Same, 1) << c.name;
        // The stream still had a statement running when the error was found, so it is cancelled
        // rather than read to its end.
        EXPECT_TRUE(sides.log->Events.contains(S("source cancel"))) << c.name;
    }
}

// The server fails after one row. The count made until then stays, and the failure lands in the
// table's Error instead of being thrown.
TEST(RowComparerTest, ServerErrorMidStreamIsKeptWithoutValues)
{
    Sides sides;
    sides.source.Answer(Failing({R(1), R(2)}, 1, S("Conversion failed when converting the nvarchar value 'secret' to data type int.")));
    sides.target.Answer(QList<DataRow>{R(1), R(2)});
    const auto result = RowComparer::CompareTableAsync(Pair(), sides.source, sides.target, std::nullopt, 5, nullptr, {});
    EXPECT_EQ(result.Same, 1);
    // Server messages can quote row data. The quoted value is replaced by '...' before the message
    // is kept, so no cell content ends up in the result.
    EXPECT_EQ(result.Error, S("Conversion failed when converting the nvarchar value '...' to data type int."));
    // Both commands are cancelled before anything is disposed.
    EXPECT_EQ(sides.log->Events.mid(2, 3), QStringList({S("source cancel"), S("target cancel"), S("target reader disposed")}));
}

TEST(RowComparerTest, RefusedFilterSendsNothingAndTheNextTableIsCompared)
{
    Sides sides;
    // One answer on each side is enough for two tables: the refused filter stops table A before it
    // sends a statement, so these rows go to table B.
    sides.source.Answer(QList<DataRow>{R(1)});
    sides.target.Answer(QList<DataRow>{R(1)});
    CompareOptions options;
    // The filter is keyed DBO.A while the table is dbo.A. It must still be found, because a filter
    // missed over letter case would compare more rows than were asked for.
    options.Where.Set(S("DBO.A"), S("Id = 1; DROP TABLE x"));
    options.Where.Set(S("dbo.b"), S("Id > 0"));
    // The last member lists a table the matcher had skipped. The compare carries it over into its
    // own result along with the database names, as checked at the end.
    const auto result = RowComparer::CompareAsync({S("S"), S("T"), {}, {{S("x.y"), S("Only in the source database.")}}},
                                                  {Pair("A"), Pair("B")}, sides.source, sides.target, options, nullptr, {});
    EXPECT_EQ(result.Tables[0].Error, S("The filter for dbo.A can not be used: it holds a ;, which would end the condition and start another statement. Give one condition, such as Created >= '2024-01-01'."));
    EXPECT_EQ(result.Tables[1].Same, 1);
    // The two statements are the source's and the target's for table B.
    EXPECT_EQ(sides.log->Statements.size(), 2);
    // The condition sits in its own brackets, so an OR inside it could not change how the rest of
    // the clause is read.
    EXPECT_TRUE(sides.log->Statements[0].endsWith(S("FROM [dbo].[B] WHERE (Id > 0) ORDER BY [Id]")));
    EXPECT_EQ(result.Source, S("S"));
    EXPECT_EQ(result.Skipped.size(), 1);
}

// Done counts the tables finished before the named one, so it runs 0, 1, 2 for three tables and
// does not reach 3.
TEST(RowComparerTest, ProgressComesBeforeEachTable)
{
    Sides sides;
    QList<CompareProgress> progress;
    RowComparer::CompareAsync({}, {Pair("A"), Pair("B"), Pair("C")}, sides.source, sides.target, {},
                              [&](const CompareProgress& p) { progress.append(p); }, {});
    EXPECT_EQ(progress, (QList<CompareProgress>{{S("dbo.A"), 0, 3}, {S("dbo.B"), 1, 3}, {S("dbo.C"), 2, 3}}));
}

TEST(RowComparerTest, CancellationEndsTheWholeCompare)
{
    {
        Sides sides;
        CancellationTokenSource cancel;
        EXPECT_THROW(RowComparer::CompareAsync({}, {Pair("A"), Pair("B")}, sides.source, sides.target, {},
                                               [&](const CompareProgress& p) {
                                                   // Done is 1 when table B is announced. The stop
                                                   // requested there takes effect before B sends
                                                   // anything, so the log holds just the two statements
                                                   // of table A.
                                                   if (p.Done == 1)
                                                       cancel.request_stop();
                                               },
                                               cancel.get_token()),
                     OperationCanceledException);
        EXPECT_EQ(sides.log->Statements.size(), 2); // only the first table's
    }
    for (const bool cancelled : {false, true}) {
        // A read that the server ends as "cancelled" while our token is cancelled is a cancellation;
        // with the token untouched it is the table's error.
        Sides sides;
        CancellationTokenSource cancel;
        // The stream gives row 1 and then fails. The target is empty, so row 1 goes to the
        // callback as a difference, and the token can be cancelled there before the failing read
        // happens.
        sides.source.Answer(Failing({R(1), R(2)}, 1, S("Operation cancelled by user.")));
        const auto compare = [&] {
            return RowComparer::CompareTableAsync(Pair(), sides.source, sides.target, std::nullopt, 5,
                                                  [&](const RowDifference&, auto) {
                                                      if (cancelled)
                                                          cancel.request_stop();
                                                  },
                                                  cancel.get_token());
        };
        // The same server message has two outcomes, and the state of the token decides between
        // them, not the text.
        if (cancelled)
            EXPECT_THROW(compare(), OperationCanceledException);
        else
            EXPECT_EQ(compare().Error, S("Operation cancelled by user."));
    }
}

TEST(RowComparerTest, PagesSkipAndTakeRowsOfTheAskedStates)
{
    // Each run builds new connections, because queued rows are used up by reading. The log is
    // handed out through the pointer when a caller wants to check events after the connections are
    // gone.
    const auto run = [](const QSet<RowState>& states, int skip, int take, std::shared_ptr<ScriptLog>* log = nullptr) {
        Sides sides;
        QList<DataRow> source, target;
        for (qint64 id = 1; id <= 10; ++id) {
            // Odd ids say "odd" in the source and "even" in the target, so 1, 3, 5, 7 and 9 differ
            // while the even ids are the same.
            source.append(R(id, id % 2 ? u"odd" : u"even"));
            target.append(R(id, u"even"));
        }
        // Id 11 has no partner, which adds one OnlyInSource row at the very end.
        source.append(R(11));
        sides.source.Answer(source);
        sides.target.Answer(target);
        RowPage page = RowComparer::ReadRowsAsync(Pair(), sides.source, sides.target, std::nullopt, states, skip, take, {});
        if (log)
            *log = sides.log;
        return page;
    };
    std::shared_ptr<ScriptLog> log;
    // Skipping key 1 leaves 3 and 5 for the page. Key 7 proves that more exist, so reading can
    // stop there and the open statement is cancelled.
    RowPage page = run({RowState::Different}, 1, 2, &log);
    EXPECT_EQ(Walked(page.Rows), S("Different 3, Different 5"));
    EXPECT_TRUE(page.More);
    EXPECT_TRUE(log->Events.contains(S("source cancel")));
    EXPECT_EQ(page.Table, S("dbo.T"));

    // Keys 7 and 9 fill the page exactly. The rest must be read before More can be false, since a
    // full page alone does not tell.
    page = run({RowState::Different}, 3, 2);
    EXPECT_EQ(Walked(page.Rows), S("Different 7, Different 9"));
    EXPECT_FALSE(page.More);

    // Skip counts across the asked states together: the same rows 2, 4, 6 and 8 are passed over,
    // then 10 and 11 are returned.
    page = run({RowState::Same, RowState::OnlyInSource}, 4, 5);
    EXPECT_EQ(Walked(page.Rows), S("Same 10, OnlyInSource 11"));
    EXPECT_FALSE(page.More);

    // Taking no rows still answers whether one of that state exists, which is true for Same and
    // false for OnlyInTarget.
    page = run({RowState::Same}, 0, 0);
    EXPECT_TRUE(page.Rows.isEmpty());
    EXPECT_TRUE(page.More);
    page = run({RowState::OnlyInTarget}, 0, 0);
    EXPECT_FALSE(page.More);
}

// A single page has no per-table error to fill, so the backward source key is thrown to the
// caller. CompareTableAsync would have put a failure into the result.
TEST(RowComparerTest, PageReadsPassFailuresOn)
{
    Sides sides;
    sides.source.Answer(QList<DataRow>{R(2), R(1)});
    sides.target.Answer(QList<DataRow>{R(1)});
    EXPECT_THROW(RowComparer::ReadRowsAsync(Pair(), sides.source, sides.target, std::nullopt, {RowState::Different}, 0, 5, {}),
                 RowsmithException);
}

TEST(RowComparerTest, RawBytesSettleSameColumnsWithoutDecoding)
{
    // One layout for each column, in table order. Raw bytes can stand in for values only when both
    // sides have the same layout for a column.
    const QList<QByteArray> layouts = {"int", "nvarchar(20)", "decimal(9,2)"};
    QList<DataRow> rows;
    for (qint64 id = 1; id <= 50; ++id)
        rows.append(R(id, u"a name", "12.50"));
    {
        Sides sides;
        sides.source.Answer(WithLayouts(rows, layouts));
        sides.target.Answer(WithLayouts(rows, layouts));
        const auto result = RowComparer::CompareTableAsync(Pair(), sides.source, sides.target, std::nullopt, 5, nullptr, {});
        EXPECT_EQ(result.Same, 50);
        EXPECT_EQ(sides.log->Decodes, 100); // the key column of each row on each side, nothing else
    }
    {
        // Layouts that differ (nvarchar(20) against nvarchar(30)) are compared by value.
        Sides sides;
        QList<QByteArray> wider = layouts;
        wider[1] = "nvarchar(30)";
        QList<DataRow> padded = rows;
        // This row's bytes differ from the source row's, but its values are equal: trailing spaces
        // and the scale of 12.5 do not count. Comparing bytes here would wrongly report it as
        // different.
        padded[0] = R(1, u"a name   ", "12.5");
        sides.source.Answer(WithLayouts(rows, layouts));
        sides.target.Answer(WithLayouts(padded, wider));
        const auto result = RowComparer::CompareTableAsync(Pair(), sides.source, sides.target, std::nullopt, 5, nullptr, {});
        EXPECT_EQ(result.Same, 50);
        // More than the 100 key decodes shows that values outside the key were read as well.
        EXPECT_GT(sides.log->Decodes, 100);
    }
}

} // namespace
