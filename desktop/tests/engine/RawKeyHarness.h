#pragma once

#include "engine/DataValues.h"
#include "engine/RowComparer.h"
#include "engine/RowQuery.h"
#include "engine/TableMatcher.h"

#include "engine/PartConnection.h"
#include "engine/QStringPrinting.h"
#include "engine/Sync/TdsTarget.h"
#include "support/engine/SchemaBuilders.h"
#include "support/tds/TdsTestServer.h"

#include <gtest/gtest.h>

#include <ostream>

// One table compared through the real client over TLS with each way of reading keys and rows,
// for the tests that hold the raw-key paths against keys built as values.
namespace Tessary::Rowsmith::Testing::RawKeyHarness {

using namespace Tessary::Tests::Tds;
using TdsColumn = Tessary::Tests::Tds::Column;

inline QString S(const char* text) { return QString::fromUtf8(text); }

struct Case {
    const char* name;
    // The pair's columns as the schema gives them; the first `keys` of them are the key.
    std::vector<std::pair<const char*, const char*>> schema;
    int keys;
    std::vector<TdsColumn> sourceColumns;
    std::vector<TdsColumn> targetColumns;
    std::vector<Row> source;
    std::vector<Row> target;
    // The differing rows as "state key [columns]", in order, or the table's error.
    QStringList expected;
    // The source sends its rows as NBCROW tokens (NULLs in a bitmap), the target as ROW.
    bool sourceNbc = false;
};

inline void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

inline TablePair PairOf(const Case& c)
{
    QList<Tessary::Sql::Schema::ColumnInfo> columns;
    QStringList key;
    for (std::size_t i = 0; i < c.schema.size(); ++i) {
        columns.append(Testing::Column(S(c.schema[i].first), S(c.schema[i].second), i >= std::size_t(c.keys)));
        if (i < std::size_t(c.keys))
            key.append(S(c.schema[i].first));
    }
    const auto table = Table(S("dbo"), S("K"), columns, {Index(S("PK_K"), key, true)});
    return TableMatcher::Pair(table, table, std::nullopt).Pair.value();
}

inline QString Shown(const DataRow& row)
{
    QStringList parts;
    for (const DataValue& v : row)
        parts.append(DataValues::Display(v));
    return parts.join(u',');
}

inline QString Shown(const std::optional<DataRow>& row) { return row ? Shown(*row) : S("-"); }

struct Outcome {
    QStringList rows;
    QString counts;
    PartCalls calls;
};

inline Outcome Compare(const Case& c, Sight sight)
{
    TdsTestServer source, target;
    const TablePair pair = PairOf(c);
    Response sourceRows = Response().Columns(c.sourceColumns);
    for (const Row& row : c.source)
        c.sourceNbc ? sourceRows.NbcRow(row) : sourceRows.Row(row);
    source.On(RowQuery::Select(pair, false, std::nullopt), sourceRows.Done(c.source.size()));
    target.On(RowQuery::Select(pair, true, std::nullopt), Response().ResultSet(c.targetColumns, c.target));
    Outcome outcome;
    PartConnection s(std::make_unique<SqlRowConnection>(OpenDatabase(source, S("src"), {})), sight, outcome.calls);
    PartConnection t(std::make_unique<SqlRowConnection>(OpenDatabase(target, S("tgt"), {})), sight, outcome.calls);
    const TableComparison result = RowComparer::CompareTableAsync(
        pair, s, t, std::nullopt, 1000,
        [&](const RowDifference& d, Tessary::Platform::Core::CancellationToken) {
            QString line = ToString(d.State) + u' ' + Shown(d.Key);
            if (!d.Columns.isEmpty())
                line += S(" [") + d.Columns.join(u',') + u']';
            line += S(" | ") + Shown(d.Source) + S(" | ") + Shown(d.Target);
            outcome.rows.append(line);
        },
        {});
    if (result.Error)
        outcome.rows.append(*result.Error);
    outcome.counts = QStringLiteral("%1 same, %2 different, %3+%4 only").arg(result.Same).arg(result.Different)
                         .arg(result.OnlyInSource).arg(result.OnlyInTarget);
    return outcome;
}

// The listing without the values, to hold against the expectation.
inline QStringList Heads(const QStringList& rows)
{
    QStringList heads;
    for (const QString& row : rows)
        heads.append(row.section(S(" | "), 0, 0));
    return heads;
}

// The listings, counts and key reads of every way of reading agree, and match the case's. With
// text and date keys (textKeys) raw keys never read more texts and dates than keys built per row.
inline void ExpectRawKeysMergeAsValues(const Case& c, bool textKeys = false)
{
    const Outcome raw = Compare(c, Sight::Everything);
    const Outcome perRow = Compare(c, Sight::PerRowBytes);
    const Outcome asValues = Compare(c, Sight::NoRawKeys);
    const Outcome general = Compare(c, Sight::NoLayouts);

    EXPECT_EQ(Heads(raw.rows), c.expected);
    EXPECT_EQ(raw.rows, perRow.rows);
    EXPECT_EQ(raw.rows, asValues.rows);
    EXPECT_EQ(raw.rows, general.rows);
    EXPECT_EQ(raw.counts, general.counts);
    if (textKeys) {
        EXPECT_GE(asValues.calls.textReads, int(c.source.size() + c.target.size()) - 1);
        EXPECT_LE(raw.calls.textReads, asValues.calls.textReads);
        return;
    }
    // Raw keys build key values (NULLs need none) only for the rows shown, once for each side's
    // row: the listed key is shared from the row's values.
    int shownKeyReads = 0;
    for (const QString& row : raw.rows) {
        const int values = int(c.keys - row.section(u' ', 1, 1).split(u',').count(S("NULL")));
        shownKeyReads += values * (row.startsWith(S("Different")) ? 2 : row.startsWith(S("OnlyIn")) ? 1 : 0);
    }
    EXPECT_EQ(raw.calls.keyReads, shownKeyReads);
    EXPECT_GE(asValues.calls.keyReads, int(c.source.size() + c.target.size()) - 1);
}

} // namespace Tessary::Rowsmith::Testing::RawKeyHarness
