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

#include <limits>

// A matched row whose token bytes are equal on both sides is settled at once, but only when both
// sides describe every column identically and sent the same kind of token: equal bytes under
// another code page, scale or precision, or an NBCROW against a ROW, are other rows. Through the
// real client over TLS, against the merge that sees values only.
using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
using namespace Tessary::Tests::Tds;
using Tessary::Platform::Core::CancellationToken;
namespace Client = Tessary::Platform::SqlClient;
using TdsColumn = Tessary::Tests::Tds::Column;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// A reader whose rows show their token bytes but no slots, so that a matched row is settled
// either from its whole bytes or column by column through RawValue, which PartReader counts.
class WireOnlyReader final : public PartReader {
public:
    using PartReader::PartReader;

    bool ReadAsync(const CancellationToken& token) override
    {
        if (!PartReader::ReadAsync(token))
            return false;
        const Client::SqlRowBytes* view = PartReader::RowBytesView();
        m_bytes = view ? *view : PartReader::RowBytes();
        m_bytes.Slots = {};
        return true;
    }
    Client::SqlRowBytes RowBytes() const override { return m_bytes; }
    const Client::SqlRowBytes* RowBytesView() const override { return &m_bytes; }

private:
    Client::SqlRowBytes m_bytes;
};

class WireOnlyCommand final : public RowCommand {
public:
    explicit WireOnlyCommand(PartOf<RowCommand> part) : m_part(std::move(part)) {}
    std::unique_ptr<RowReader> ExecuteReaderAsync(CancellationToken token) override
    {
        return std::make_unique<WireOnlyReader>(m_part.inner->ExecuteReaderAsync(token), Sight::NoRawKeys, m_part.calls);
    }
    void Cancel() override { m_part.inner->Cancel(); }

private:
    PartOf<RowCommand> m_part;
};

class WireOnlyConnection final : public RowConnection {
public:
    WireOnlyConnection(std::unique_ptr<SqlRowConnection> inner, PartCalls& calls) : m_inner(std::move(inner)), m_calls(calls) {}
    std::unique_ptr<RowCommand> CreateCommand(const QString& text) override
    {
        return std::make_unique<WireOnlyCommand>(PartOf<RowCommand>{m_inner->CreateCommand(text), Sight::NoRawKeys, m_calls});
    }
    Client::SqlConnection* Client() noexcept override { return m_inner->Client(); }

private:
    std::unique_ptr<SqlRowConnection> m_inner;
    PartCalls& m_calls;
};

// How the merge may see the rows: as PartConnection's sights, or with whole-row bytes only.
struct View {
    Sight sight = Sight::Everything;
    bool wireOnly = false;
};

struct Side {
    std::vector<TdsColumn> columns;
    std::vector<Row> rows;
    bool nbc = false; // rows as NBCROW tokens rather than ROW
};

TablePair PairOf(const std::vector<std::pair<const char*, const char*>>& schema, const QStringList& key)
{
    QList<Tessary::Sql::Schema::ColumnInfo> columns;
    for (const auto& [name, type] : schema)
        columns.append(Testing::Column(S(name), S(type), !key.contains(S(name))));
    const auto table = Table(S("dbo"), S("W"), columns, {Index(S("PK_W"), key, true)});
    return TableMatcher::Pair(table, table, std::nullopt).Pair.value();
}

struct Outcome {
    QStringList rows; // "state key [columns]"
    QString counts;
    PartCalls calls;
};

std::unique_ptr<RowConnection> Open(TdsTestServer& server, const char* database, View view, PartCalls& calls)
{
    auto connection = std::make_unique<SqlRowConnection>(OpenDatabase(server, S(database), {}));
    if (view.wireOnly)
        return std::make_unique<WireOnlyConnection>(std::move(connection), calls);
    return std::make_unique<PartConnection>(std::move(connection), view.sight, calls);
}

Outcome Compare(const TablePair& pair, const Side& source, const Side& target, View view)
{
    TdsTestServer sourceServer, targetServer;
    for (const auto& [server, side, isTarget] : {std::tuple{&sourceServer, &source, false}, std::tuple{&targetServer, &target, true}}) {
        Response rows = Response().Columns(side->columns);
        for (const Row& row : side->rows)
            side->nbc ? rows.NbcRow(row) : rows.Row(row);
        server->On(RowQuery::Select(pair, isTarget, std::nullopt), rows.Done(side->rows.size()));
    }
    Outcome outcome;
    const auto s = Open(sourceServer, "src", view, outcome.calls);
    const auto t = Open(targetServer, "tgt", view, outcome.calls);
    const TableComparison result = RowComparer::CompareTableAsync(
        pair, *s, *t, std::nullopt, 1000,
        [&](const RowDifference& d, CancellationToken) {
            QStringList key;
            for (const DataValue& v : d.Key)
                key.append(DataValues::Display(v));
            QString line = ToString(d.State) + u' ' + key.join(u',');
            if (!d.Columns.isEmpty())
                line += S(" [") + d.Columns.join(u',') + u']';
            outcome.rows.append(line);
        },
        {});
    if (result.Error)
        outcome.rows.append(*result.Error);
    outcome.counts = QStringLiteral("%1 same, %2 different, %3+%4 only").arg(result.Same).arg(result.Different)
                         .arg(result.OnlyInSource).arg(result.OnlyInTarget);
    return outcome;
}

// One column whose value bytes are the same on both sides while its description differs on
// one side only, so that the bytes mean other values.
struct LayoutCase {
    const char* name;
    const char* type; // as the schema gives it
    TdsColumn usual;
    TdsColumn other;
    Value usualValue;
    Value otherValue; // the same bytes under the other description
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

std::vector<LayoutCase> LayoutCases()
{
    return {
        // 0xE0 is à in code page 1252 and а (Cyrillic) in 1251.
        {"CodePage", "varchar(10)", TdsColumn::VarChar(S("X"), 10).Nullable(),
         TdsColumn::VarChar(S("X"), 10, Collation::CyrillicGeneralCiAs()).Nullable(), u"\u00e0", u"\u0430"},
        {"Scale", "decimal(9,2)", TdsColumn::Decimal(S("X"), 9, 2).Nullable(), TdsColumn::Decimal(S("X"), 9, 3).Nullable(),
         "1.50", "0.150"},
        {"TimePrecision", "time(3)", TdsColumn::Time(S("X"), 3).Nullable(), TdsColumn::Time(S("X"), 4).Nullable(),
         "00:00:01.000", "00:00:00.1000"},
    };
}

class RowComparerWholeRowLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(RowComparerWholeRowLayoutTest, EqualBytesUnderADescriptionThatDiffersOnOneSideAreComparedByValue)
{
    const LayoutCase& c = GetParam();
    const TablePair pair = PairOf({{"Id", "int"}, {"X", c.type}}, {S("Id")});
    const Side usual{{TdsColumn::Int(S("Id")), c.usual}, {{1, c.usualValue}, {2, nullptr}}};
    const Side other{{TdsColumn::Int(S("Id")), c.other}, {{1, c.otherValue}, {2, nullptr}}};
    // The other description on the target's side, then on the source's.
    for (const auto& [source, target] : {std::pair{&usual, &other}, std::pair{&other, &usual}}) {
        const Outcome fast = Compare(pair, *source, *target, {});
        EXPECT_EQ(fast.rows, QStringList{S("Different 1 [X]")}) << (source == &usual ? "on the target" : "on the source");
        EXPECT_EQ(fast.counts, S("1 same, 1 different, 0+0 only"));
        EXPECT_EQ(Compare(pair, *source, *target, {Sight::NoLayouts}).rows, fast.rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RowComparerWholeRowLayoutTest, testing::ValuesIn(LayoutCases()),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(RowComparerWholeRowTest, AnNbcRowAndARowOfTheSameBytesAreDifferentRows)
{
    // Both bodies are 01 01 01 01 00 01 07: the NBCROW's bitmap says A is NULL, then B, C and D
    // with their lengths; the ROW's A, B, C (NULL, length 0) and D.
    const TablePair pair = PairOf({{"A", "tinyint"}, {"B", "tinyint"}, {"C", "tinyint"}, {"D", "tinyint"}}, {S("B")});
    std::vector<TdsColumn> columns;
    for (const char* name : {"A", "B", "C", "D"})
        columns.push_back(TdsColumn::TinyInt(S(name)).Nullable());
    const Side nbc{columns, {{nullptr, 1, 0, 7}}, true};
    const Side row{columns, {{1, 1, nullptr, 7}}, false};
    for (const auto& [source, target] : {std::pair{&nbc, &row}, std::pair{&row, &nbc}}) {
        for (const View view : {View{Sight::Everything}, View{Sight::NoRawKeys}, View{Sight::NoLayouts}}) {
            const Outcome outcome = Compare(pair, *source, *target, view);
            EXPECT_EQ(outcome.rows, QStringList{S("Different 1 [A,C]")})
                << (source == &nbc ? "NBCROW in the source" : "NBCROW in the target") << ", sight " << int(view.sight);
        }
    }
}

TEST(RowComparerWholeRowTest, RowsReadInPlaceAreSettledFromTheirWholeBytesWithTheResultsOfValues)
{
    const TablePair pair = PairOf({{"Id", "int"}, {"Name", "nvarchar(20)"}, {"Code", "varchar(10)"}, {"Amount", "decimal(9,2)"},
                                   {"Ratio", "float"}, {"Data", "varbinary(8)"}, {"At", "time(3)"}},
                                  {S("Id")});
    const std::vector<TdsColumn> columns = {TdsColumn::Int(S("Id")),
                                            TdsColumn::NVarChar(S("Name"), 20).Nullable(),
                                            TdsColumn::VarChar(S("Code"), 10).Nullable(),
                                            TdsColumn::Decimal(S("Amount"), 9, 2).Nullable(),
                                            TdsColumn::Float(S("Ratio")).Nullable(),
                                            TdsColumn::VarBinary(S("Data"), 8).Nullable(),
                                            TdsColumn::Time(S("At"), 3).Nullable()};
    constexpr int rawColumns = 6;
    const Row base = {0, u"name", "code", "1.50", 0.25, Value::Bytes(QByteArray::fromHex("01")), "12:00:00.500"};
    const auto with = [&](int id, std::size_t column, Value value) {
        Row row = base;
        row[0] = id;
        row[column] = std::move(value);
        return row;
    };
    Side source{columns, {}}, target{columns, {}};
    const auto both = [&](Row s, Row t) {
        source.rows.push_back(std::move(s));
        target.rows.push_back(std::move(t));
    };
    const Row nulls = {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    for (int id = 1; id <= 6; ++id)
        both(with(id, 0, id), with(id, 0, id));                     // the same bytes: settled at once
    both(with(7, 1, u"a"), with(7, 1, u"a  "));                     // trailing spaces do not count
    both(with(8, 1, u"A"), with(8, 1, u"a"));                       // case does
    both(with(9, 4, 0.0), with(9, 4, -0.0));                        // -0 and +0 are one number
    both(with(10, 5, Value::Bytes(QByteArray::fromHex("01"))), with(10, 5, Value::Bytes(QByteArray::fromHex("010000"))));
    both(with(11, 6, "12:00:00.501"), with(11, 6, "12:00:00.500"));
    Row allNull = nulls;
    allNull[0] = 12;
    both(allNull, allNull);                                         // the same bytes again
    both(with(13, 3, "-1.50"), with(13, 3, "1.50"));
    // Rows at their largest after the compared ones, so that every compared row lies whole in
    // its packet with room to spare and is read in place.
    const QString longest(20, u'z');
    for (int id : {100, 101})
        source.rows.push_back({id, longest, "0123456789", "-9999999.99", 1.5, Value::Bytes(QByteArray(8, 'x')), "23:59:59.999"});
    for (int id : {200, 201})
        target.rows.push_back({id, longest, "0123456789", "-9999999.99", 1.5, Value::Bytes(QByteArray(8, 'x')), "23:59:59.999"});

    const Outcome wire = Compare(pair, source, target, {Sight::NoRawKeys, true});
    const Outcome fast = Compare(pair, source, target, {});
    const Outcome byValue = Compare(pair, source, target, {Sight::NoLayouts});

    const QStringList expected = {S("Different 8 [Name]"), S("Different 11 [At]"), S("Different 13 [Amount]"),
                                  S("OnlyInSource 100"), S("OnlyInSource 101"), S("OnlyInTarget 200"), S("OnlyInTarget 201")};
    EXPECT_EQ(byValue.rows, expected);
    EXPECT_EQ(byValue.counts, S("10 same, 3 different, 2+2 only"));
    EXPECT_EQ(fast.rows, expected);
    EXPECT_EQ(fast.counts, byValue.counts);
    EXPECT_EQ(wire.rows, expected);
    EXPECT_EQ(wire.counts, byValue.counts);
    // Without slots, only rows not settled from their whole bytes ask for their columns' bytes,
    // two sides a column: the ten Same rows whose bytes are equal on both sides ask for none.
    const int bytesDiffer = 3 /* different */ + 3 /* same values in other bytes */;
    EXPECT_EQ(wire.calls.rawValues, 2 * rawColumns * bytesDiffer);
}

} // namespace
