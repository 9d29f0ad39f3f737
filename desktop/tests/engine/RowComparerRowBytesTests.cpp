#include "engine/DataValues.h"
#include "engine/RowQuery.h"
#include "engine/RowsmithService.h"
#include "engine/SqlRowConnection.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlCredential.h"
#include "support/tds/TdsTestServer.h"

#include "engine/PartConnection.h"
#include "engine/QStringPrinting.h"
#include "engine/Sync/TdsTarget.h"
#include "support/engine/SchemaBuilders.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

// Matched rows whose column layouts agree are settled from the whole row's bytes at once; values
// that differ in bytes yet count as the same must still come out the same, through the real
// client over TLS, whether the row's bytes are offered, hidden, or no layouts are known at all.
using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
using namespace Tessary::Tests::Tds;
using Tessary::Platform::Core::CancellationToken;
using Tessary::Sql::SqlTarget;
namespace Client = Tessary::Platform::SqlClient;
using TdsColumn = Tessary::Tests::Tds::Column;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

class TdsSql : public RowsmithSql {
public:
    std::map<QString, TdsTestServer*> servers;
    Sight sight = Sight::Everything;
    PartCalls calls;

    Tessary::Sql::Schema::DatabaseSchema ReadSchemaAsync(const SqlTarget& target, CancellationToken) override
    {
        return Database(target.Database,
                        {Table(S("dbo"), S("V"),
                               {Testing::Column(S("Id"), S("int"), false), Testing::Column(S("Name"), S("nvarchar(20)")),
                                Testing::Column(S("Code"), S("varchar(10)")), Testing::Column(S("Amount"), S("decimal(9,2)")),
                                Testing::Column(S("Ratio"), S("float")), Testing::Column(S("Data"), S("varbinary(8)")),
                                Testing::Column(S("Tag"), S("sql_variant"))},
                               {Index(S("PK"), {S("Id")}, true)})});
    }

    std::unique_ptr<RowConnection> OpenAsync(const SqlTarget& target, CancellationToken token) override
    {
        auto connection = Testing::OpenDatabase(*servers.at(target.Database), target.Database, token);
        return std::make_unique<PartConnection>(std::make_unique<SqlRowConnection>(std::move(connection)), sight, calls);
    }
};

SqlTarget Target(const char* database) { return SqlTarget{S("127.0.0.1"), S(database), Tessary::Sql::SqlSignIn::SqlLogin, false, S("tester")}; }

std::vector<TdsColumn> Columns()
{
    return {TdsColumn::Int(S("Id")),
            TdsColumn::NVarChar(S("Name"), 20).Nullable(),
            TdsColumn::VarChar(S("Code"), 10).Nullable(),
            TdsColumn::Decimal(S("Amount"), 9, 2).Nullable(),
            TdsColumn::Float(S("Ratio")).Nullable(),
            TdsColumn::VarBinary(S("Data"), 8).Nullable(),
            TdsColumn::Variant(S("Tag")).Nullable()};
}

Value Bytes(const char* hex) { return Value::Bytes(QByteArray::fromHex(hex)); }

struct Case {
    int id;
    Row source;
    Row target;
    QStringList differing; // empty: the row is the same
};

std::vector<Case> Cases()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Value five = Value::Variant(TdsColumn::Int(S("x")), 5);
    const Row base = {0, u"name", "code", "1.50", 0.25, Bytes("01"), five};
    const auto with = [&](int id, std::size_t column, Value value) {
        Row row = base;
        row[0] = id;
        row[column] = std::move(value);
        return row;
    };
    const auto same = [&](int id) { return with(id, 0, id); };
    const Row nulls = {5, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    Row twoApart = with(13, 1, u"other");
    twoApart[5] = Bytes("02");
    return {
        {1, same(1), same(1), {}},
        {2, with(2, 1, u"a"), with(2, 1, u"a  "), {}},                 // trailing spaces do not count
        {3, with(3, 1, u"A"), with(3, 1, u"a"), {S("Name")}},          // case does
        {4, with(4, 1, nullptr), with(4, 1, u""), {S("Name")}},        // NULL is not empty text
        {5, nulls, nulls, {}},
        {6, with(6, 1, u""), with(6, 1, u""), {}},
        {7, with(7, 4, 0.0), with(7, 4, -0.0), {}},                   // -0 and +0 are one number
        {8, with(8, 4, nan), with(8, 4, -nan), {}},                   // NaNs of other bits are equal
        {9, with(9, 5, Bytes("01")), with(9, 5, Bytes("010000")), {}}, // trailing zero bytes do not count
        {10, with(10, 2, "x"), with(10, 2, "X"), {S("Code")}},        // ordinal even under a CI collation
        {11, with(11, 6, five), with(11, 6, Value::Variant(TdsColumn::BigInt(S("x")), 5)), {S("Tag")}},
        {12, with(12, 6, Value::Variant(TdsColumn::Decimal(S("x"), 10, 3), "1.500")),
         with(12, 6, Value::Variant(TdsColumn::Decimal(S("x"), 10, 1), "1.5")), {}},
        {13, twoApart, with(13, 0, 13), {S("Name"), S("Data")}},
        {14, with(14, 4, 1.0), with(14, 4, 2.0), {S("Ratio")}},
        {15, with(15, 3, "1.50"), with(15, 3, "-1.50"), {S("Amount")}},
    };
}

struct Outcome {
    QList<std::pair<RowState, QStringList>> rows;
    PartCalls calls;
};

Outcome Compare(Sight sight)
{
    TdsTestServer source, target;
    auto sql = std::make_shared<TdsSql>();
    sql->servers = {{S("src"), &source}, {S("tgt"), &target}};
    sql->sight = sight;
    RowsmithService service{sql};
    const DataMatch match = service.MatchAsync(Target("src"), Target("tgt"), {}, {});
    EXPECT_EQ(match.Tables.Pairs.size(), 1);
    const TablePair& pair = match.Tables.Pairs.at(0);
    std::vector<Row> sourceRows, targetRows;
    for (const Case& c : Cases()) {
        sourceRows.push_back(c.source);
        targetRows.push_back(c.target);
    }
    sourceRows.push_back({16, u"only", nullptr, nullptr, nullptr, nullptr, nullptr});
    source.On(RowQuery::Select(pair, false, std::nullopt), Response().ResultSet(Columns(), sourceRows));
    target.On(RowQuery::Select(pair, true, std::nullopt), Response().ResultSet(Columns(), targetRows));
    const QSet<RowState> all{RowState::Same, RowState::Different, RowState::OnlyInSource, RowState::OnlyInTarget};
    const RowPage page = service.ReadRowsAsync(match, S("dbo.V"), all, 0, 100, std::nullopt, {});
    Outcome outcome;
    for (const RowDifference& row : page.Rows)
        outcome.rows.append({row.State, row.Columns});
    outcome.calls = sql->calls;
    return outcome;
}

TEST(RowComparerRowBytesTest, WholeRowBytesAgreeWithColumnByColumnOnTrickyValues)
{
    const Outcome fast = Compare(Sight::Everything);
    const Outcome perColumn = Compare(Sight::NoRowBytes);
    const Outcome byValue = Compare(Sight::NoLayouts);

    const std::vector<Case> cases = Cases();
    ASSERT_EQ(fast.rows.size(), static_cast<qsizetype>(cases.size() + 1));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const auto expected = std::pair{c.differing.isEmpty() ? RowState::Same : RowState::Different, c.differing};
        EXPECT_EQ(fast.rows[static_cast<qsizetype>(i)], expected) << "row " << c.id;
    }
    EXPECT_EQ(fast.rows.back().first, RowState::OnlyInSource);
    EXPECT_EQ(perColumn.rows, fast.rows);
    EXPECT_EQ(byValue.rows, fast.rows);

    // The fast path really ran: whole rows were asked for and fewer columns one by one.
    EXPECT_GT(fast.calls.rowBytes, 0);
    EXPECT_LT(fast.calls.rawValues, perColumn.calls.rawValues);
    EXPECT_EQ(byValue.calls.rawValues, 0);
}

} // namespace
