#include "engine/DataValues.h"
#include "engine/GuidText.h"
#include "engine/RowComparer.h"
#include "engine/RowQuery.h"
#include "engine/TableMatcher.h"

#include "engine/PartConnection.h"
#include "engine/QStringPrinting.h"
#include "engine/Sync/TdsTarget.h"
#include "support/engine/SchemaBuilders.h"
#include "support/tds/TdsTestServer.h"

#include <gtest/gtest.h>

#include <limits>

// Integer and uniqueidentifier keys are read straight from the rows' bytes. Whatever the key's
// width, sign, order of bytes or NULLs, the merge must pair, order, refuse and show rows exactly
// as it does with keys built as values, through the real client over TLS.
using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
using namespace Tessary::Tests::Tds;
using TdsColumn = Tessary::Tests::Tds::Column;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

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

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

TablePair PairOf(const Case& c)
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

QString Shown(const DataRow& row)
{
    QStringList parts;
    for (const DataValue& v : row)
        parts.append(DataValues::Display(v));
    return parts.join(u',');
}

QString Shown(const std::optional<DataRow>& row) { return row ? Shown(*row) : S("-"); }

struct Outcome {
    QStringList rows;
    QString counts;
    PartCalls calls;
};

Outcome Compare(const Case& c, Sight sight)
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
QStringList Heads(const QStringList& rows)
{
    QStringList heads;
    for (const QString& row : rows)
        heads.append(row.section(S(" | "), 0, 0));
    return heads;
}

std::vector<Case> Cases()
{
    const auto i32 = [](const char* n) { return TdsColumn::Int(S(n)); };
    const auto text = [](const char* n) { return TdsColumn::NVarChar(S(n), 10).Nullable(); };
    constexpr qint64 min64 = std::numeric_limits<qint64>::min(), max64 = std::numeric_limits<qint64>::max();
    // Guids in the server's order: the last six bytes count first, the first four last.
    const char* g1 = "00000009-0000-0000-0000-000000000000";
    const char* g2 = "00000000-0000-0000-0000-000000000001";
    const char* g3 = "00000000-0001-0000-0000-000000000001";
    const char* g4 = "00000000-0000-0000-0100-000000000001";
    return {
        {"SignedIntegers", {{"Id", "int"}, {"Name", "nvarchar(10)"}}, 1, {i32("Id"), text("Name")}, {i32("Id"), text("Name")},
         {{-2147483647 - 1, u"a"}, {-5, u"b"}, {0, u"c"}, {7, u"d"}, {2147483647, u"e"}},
         {{-2147483647 - 1, u"a"}, {-4, u"x"}, {0, u"C"}, {7, u"d"}, {2147483647, u"e"}},
         {S("OnlyInSource -5"), S("OnlyInTarget -4"), S("Different 0 [Name]")}},
        {"UnsignedTinyint", {{"Id", "tinyint"}, {"Name", "nvarchar(10)"}}, 1, {TdsColumn::TinyInt(S("Id")), text("Name")},
         {TdsColumn::TinyInt(S("Id")), text("Name")},
         {{0, u"a"}, {127, u"b"}, {128, u"c"}, {255, u"d"}}, {{1, u"a"}, {127, u"b"}, {200, u"c"}, {255, u"D"}},
         {S("OnlyInSource 0"), S("OnlyInTarget 1"), S("OnlyInSource 128"), S("OnlyInTarget 200"), S("Different 255 [Name]")}},
        {"WideAndNarrow", {{"Id", "bigint"}, {"Name", "nvarchar(10)"}}, 1, {TdsColumn::BigInt(S("Id")), text("Name")},
         {TdsColumn::SmallInt(S("Id")), text("Name")},
         {{min64, u"a"}, {-32768, u"b"}, {-1, u"c"}, {32767, u"d"}, {max64, u"e"}},
         {{-32768, u"b"}, {-1, u"c"}, {0, u"z"}, {32767, u"D"}},
         {S("OnlyInSource -9223372036854775808"), S("OnlyInTarget 0"), S("Different 32767 [Name]"),
          S("OnlyInSource 9223372036854775807")}},
        {"GuidOrder", {{"Id", "uniqueidentifier"}, {"Name", "nvarchar(10)"}}, 1,
         {TdsColumn::UniqueIdentifier(S("Id")), text("Name")}, {TdsColumn::UniqueIdentifier(S("Id")), text("Name")},
         {{g1, u"a"}, {g2, u"b"}, {g4, u"d"}}, {{g1, u"a"}, {g2, u"B"}, {g3, u"c"}, {g4, u"d"}},
         {S("Different 00000000-0000-0000-0000-000000000001 [Name]"), S("OnlyInTarget 00000000-0001-0000-0000-000000000001")}},
        {"TwoColumnsWithNullsFirst", {{"A", "int"}, {"B", "uniqueidentifier"}, {"Name", "nvarchar(10)"}}, 2,
         {i32("A").Nullable(), TdsColumn::UniqueIdentifier(S("B")).Nullable(), text("Name")},
         {i32("A").Nullable(), TdsColumn::UniqueIdentifier(S("B")).Nullable(), text("Name")},
         {{nullptr, nullptr, u"a"}, {nullptr, g2, u"b"}, {1, nullptr, u"c"}, {1, g1, u"d"}, {1, g3, u"e"}},
         {{nullptr, nullptr, u"a"}, {nullptr, g2, u"x"}, {1, g1, u"d"}, {1, g2, u"f"}, {1, g3, u"e"}},
         {S("Different NULL,00000000-0000-0000-0000-000000000001 [Name]"), S("OnlyInSource 1,NULL"),
          S("OnlyInTarget 1,00000000-0000-0000-0000-000000000001")}},
        {"NbcRowsAgainstRows", {{"Id", "int"}, {"Name", "nvarchar(10)"}, {"Note", "nvarchar(10)"}}, 1,
         {i32("Id"), text("Name"), text("Note")}, {i32("Id"), text("Name"), text("Note")},
         {{1, nullptr, u"a"}, {2, u"b", nullptr}, {3, u"c", u"d"}}, {{1, nullptr, u"a"}, {2, nullptr, u"b"}, {3, u"c", u"d"}},
         {S("Different 2 [Name,Note]")}, true},
        {"RepeatedKey", {{"Id", "int"}, {"Name", "nvarchar(10)"}}, 1, {i32("Id"), text("Name")}, {i32("Id"), text("Name")},
         {{1, u"a"}, {2, u"b"}}, {{1, u"a"}, {2, u"b"}, {2, u"c"}},
         {S("Two rows in the target have the same key, so the key does not identify one row. Choose key columns that do.")}},
        {"OutOfOrder", {{"Id", "uniqueidentifier"}, {"Name", "nvarchar(10)"}}, 1,
         {TdsColumn::UniqueIdentifier(S("Id")), text("Name")}, {TdsColumn::UniqueIdentifier(S("Id")), text("Name")},
         {{g2, u"a"}, {g1, u"b"}}, {{g1, u"b"}},
         {S("OnlyInTarget 00000009-0000-0000-0000-000000000000"), S("OnlyInSource 00000000-0000-0000-0000-000000000001"),
          S("Rows in the source came back out of key order, so they can not be matched safely.")}},
    };
}

class RowComparerRawKeyTest : public testing::TestWithParam<Case> {};

TEST_P(RowComparerRawKeyTest, KeysFromRowBytesMergeAsKeysBuiltAsValues)
{
    const Case& c = GetParam();
    const Outcome raw = Compare(c, Sight::Everything);
    const Outcome perRow = Compare(c, Sight::PerRowBytes);
    const Outcome asValues = Compare(c, Sight::NoRawKeys);
    const Outcome general = Compare(c, Sight::NoLayouts);

    EXPECT_EQ(Heads(raw.rows), c.expected);
    EXPECT_EQ(raw.rows, perRow.rows);
    EXPECT_EQ(raw.rows, asValues.rows);
    EXPECT_EQ(raw.rows, general.rows);
    EXPECT_EQ(raw.counts, general.counts);
    // Raw keys build key values (NULLs need none) only for the rows shown: the key, then each side's row.
    int shownKeyReads = 0;
    for (const QString& row : raw.rows) {
        const int values = int(c.keys - row.section(u' ', 1, 1).split(u',').count(S("NULL")));
        shownKeyReads += values * (row.startsWith(S("Different")) ? 3 : row.startsWith(S("OnlyIn")) ? 2 : 0);
    }
    EXPECT_EQ(raw.calls.keyReads, shownKeyReads);
    EXPECT_GE(asValues.calls.keyReads, int(c.source.size() + c.target.size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, RowComparerRawKeyTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Uniqueidentifiers that differ in one byte, one for each of the 16 positions, with a low and a
// high byte there, so that a swap of two bytes anywhere (inside a group too) or a signed byte
// shows: the source holds the low ones and the target the high ones, and the merge must list
// them alternately in the server's order.
std::vector<Case> GuidByteCases()
{
    // Least significant first: bytes 0-3 count last, then 4-5, 6-7, 8-9, and 10-15 first; inside
    // each group the first byte is the most significant.
    constexpr int ascending[16] = {3, 2, 1, 0, 5, 4, 7, 6, 9, 8, 15, 14, 13, 12, 11, 10};
    const auto guid = [](int position, quint8 byte) {
        GuidValue g;
        if (position >= 0)
            g.Bytes[static_cast<std::size_t>(position)] = byte;
        return GuidText::Format(g);
    };
    const auto text = [](const char* n) { return TdsColumn::NVarChar(S(n), 10).Nullable(); };
    Case c{"GuidEachByte", {{"Id", "uniqueidentifier"}, {"Name", "nvarchar(10)"}}, 1,
           {TdsColumn::UniqueIdentifier(S("Id")), text("Name")}, {TdsColumn::UniqueIdentifier(S("Id")), text("Name")},
           {}, {}, {}};
    // The zero value first on both sides, and the same row last, with another name.
    c.source.push_back({guid(-1, 0), u"zero"});
    c.target.push_back({guid(-1, 0), u"zero"});
    for (const int position : ascending) {
        c.source.push_back({guid(position, 0x01), u"low"});
        c.target.push_back({guid(position, 0xFF), u"high"});
        c.expected.append(S("OnlyInSource ") + guid(position, 0x01));
        c.expected.append(S("OnlyInTarget ") + guid(position, 0xFF));
    }
    const QString last = S("00000000-0000-0000-0000-ff0100000000");
    c.source.push_back({last, u"a"});
    c.target.push_back({last, u"b"});
    c.expected.append(S("Different ") + last + S(" [Name]"));
    return {c};
}

INSTANTIATE_TEST_SUITE_P(GuidBytes, RowComparerRawKeyTest, testing::ValuesIn(GuidByteCases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
