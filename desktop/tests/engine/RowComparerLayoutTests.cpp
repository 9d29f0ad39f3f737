#include "engine/RowQuery.h"
#include "engine/RowsmithService.h"
#include "engine/SqlRowConnection.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlCredential.h"
#include "support/tds/TdsTestServer.h"

#include "engine/QStringPrinting.h"
#include "engine/Sync/TdsTarget.h"
#include "support/engine/SchemaBuilders.h"

#include <gtest/gtest.h>

#include <map>

// Raw bytes only say two values are equal where both sides describe the column alike. Here the
// sides describe their columns apart (another code page, scale or time precision), so equal bytes
// mean other values; and neighbouring columns whose bytes run together equally but split apart
// elsewhere. Through the real client over TLS, with the whole-row path in use.
using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
using namespace Tessary::Tests::Tds;
using Tessary::Platform::Core::CancellationToken;
using Tessary::Sql::SqlTarget;
namespace Client = Tessary::Platform::SqlClient;
using TdsColumn = Tessary::Tests::Tds::Column;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// The source's columns and the target's: Word in code page 1252 against 1251, Amount decimal(9,2)
// against decimal(9,3), At time(3) against time(4); X and Y alike on both sides.
std::vector<TdsColumn> Columns(bool target)
{
    return {TdsColumn::Int(S("Id")),
            TdsColumn::VarChar(S("Word"), 10, target ? Collation::CyrillicGeneralCiAs() : Collation::SqlLatin1GeneralCp1CiAs()).Nullable(),
            TdsColumn::Decimal(S("Amount"), 9, target ? 3 : 2).Nullable(),
            TdsColumn::Time(S("At"), target ? 4 : 3).Nullable(),
            TdsColumn::VarChar(S("X"), 10).Nullable(),
            TdsColumn::VarChar(S("Y"), 10).Nullable()};
}

class TdsSql : public RowsmithSql {
public:
    std::map<QString, TdsTestServer*> servers;

    Tessary::Sql::Schema::DatabaseSchema ReadSchemaAsync(const SqlTarget& side, CancellationToken) override
    {
        const bool target = side.Database == u"tgt";
        return Database(side.Database,
                        {Table(S("dbo"), S("V"),
                               {Testing::Column(S("Id"), S("int"), false), Testing::Column(S("Word"), S("varchar(10)")),
                                Testing::Column(S("Amount"), target ? S("decimal(9,3)") : S("decimal(9,2)")),
                                Testing::Column(S("At"), target ? S("time(4)") : S("time(3)")), Testing::Column(S("X"), S("varchar(10)")),
                                Testing::Column(S("Y"), S("varchar(10)"))},
                               {Index(S("PK"), {S("Id")}, true)})});
    }

    std::unique_ptr<RowConnection> OpenAsync(const SqlTarget& side, CancellationToken token) override
    {
        auto connection = Testing::OpenDatabase(*servers.at(side.Database), side.Database, token);
        return std::make_unique<SqlRowConnection>(std::move(connection));
    }
};

SqlTarget Target(const char* database) { return SqlTarget{S("127.0.0.1"), S(database), Tessary::Sql::SqlSignIn::SqlLogin, false, S("tester")}; }

struct Case {
    const char* name;
    Row source;
    Row target;
    QStringList differing; // empty: the row is the same
};

TEST(RowComparerLayoutTest, EqualBytesUnderLayoutsThatDifferPerSideAreComparedByValue)
{
    const Case cases[] = {
        {"the same values in other layouts", {1, "a", "1.50", "12:00:00.123", "ab", "c"}, {1, "a", "1.500", "12:00:00.1230", "ab", "c"}, {}},
        {"byte E0: \u00e0 in 1252, \u0430 in 1251", {2, u"\u00e0", "1.50", "12:00:00.123", "ab", "c"},
         {2, u"\u0430", "1.500", "12:00:00.1230", "ab", "c"}, {S("Word")}},
        {"150 at scale 2 and at scale 3", {3, "a", "1.50", "12:00:00.123", "ab", "c"}, {3, "a", "0.150", "12:00:00.1230", "ab", "c"}, {S("Amount")}},
        {"one count of time(3) and of time(4)", {4, "a", "1.50", "12:00:00.123", "ab", "c"}, {4, "a", "1.500", "01:12:00.0123", "ab", "c"}, {S("At")}},
        {"the same bytes split elsewhere", {5, "a", "1.50", "12:00:00.123", "ab", "c"}, {5, "a", "1.500", "12:00:00.1230", "a", "bc"}, {S("X"), S("Y")}},
    };
    TdsTestServer source, target;
    auto sql = std::make_shared<TdsSql>();
    sql->servers = {{S("src"), &source}, {S("tgt"), &target}};
    RowsmithService service{sql};
    const DataMatch match = service.MatchAsync(Target("src"), Target("tgt"), {}, {});
    ASSERT_EQ(match.Tables.Pairs.size(), 1);
    const TablePair& pair = match.Tables.Pairs.at(0);
    ASSERT_EQ(pair.Columns.size(), 6);
    std::vector<Row> sourceRows, targetRows;
    for (const Case& c : cases) {
        sourceRows.push_back(c.source);
        targetRows.push_back(c.target);
    }
    source.On(RowQuery::Select(pair, false, std::nullopt), Response().ResultSet(Columns(false), sourceRows));
    target.On(RowQuery::Select(pair, true, std::nullopt), Response().ResultSet(Columns(true), targetRows));

    const RowPage page = service.ReadRowsAsync(match, S("dbo.V"), {RowState::Same, RowState::Different}, 0, 100, std::nullopt, {});
    ASSERT_EQ(page.Rows.size(), static_cast<qsizetype>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const RowDifference& row = page.Rows[static_cast<qsizetype>(i)];
        EXPECT_EQ(row.State, c.differing.isEmpty() ? RowState::Same : RowState::Different) << c.name;
        EXPECT_EQ(row.Columns, c.differing) << c.name;
    }
}

} // namespace
