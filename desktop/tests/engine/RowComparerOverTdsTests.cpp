#include "engine/DataValues.h"
#include "engine/RowsmithException.h"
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

// The merge end to end: the real client over TLS against two scripted TDS servers.
using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
using namespace Tessary::Tests::Tds;
using Tessary::Platform::Core::CancellationToken;
using Tessary::Sql::SqlTarget;
namespace Client = Tessary::Platform::SqlClient;
using TdsColumn = Tessary::Tests::Tds::Column;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

const QString SelectT = S("SELECT [Id], [Name], [Amount] FROM [dbo].[T] ORDER BY [Id]");
const QString SelectU = S("SELECT [Id], [Name], [Amount] FROM [dbo].[U] ORDER BY [Id]");

std::vector<TdsColumn> Columns()
{
    return {TdsColumn::Int(S("Id")), TdsColumn::NVarChar(S("Name"), 20).Nullable(), TdsColumn::Decimal(S("Amount"), 9, 2).Nullable()};
}

// Targets name their server by database: "src" and "tgt".
class TdsSql : public RowsmithSql {
public:
    std::map<QString, TdsTestServer*> servers;

    Tessary::Sql::Schema::DatabaseSchema ReadSchemaAsync(const SqlTarget& target, CancellationToken) override
    {
        const auto table = [](const char* name) {
            return Table(S("dbo"), S(name),
                         {Testing::Column(S("Id"), S("int"), false), Testing::Column(S("Name"), S("nvarchar(20)")), Testing::Column(S("Amount"), S("decimal(9,2)"))},
                         {Index(S("PK"), {S("Id")}, true)});
        };
        return Database(target.Database, {table("T"), table("U")});
    }

    std::unique_ptr<RowConnection> OpenAsync(const SqlTarget& target, CancellationToken token) override
    {
        auto connection = Testing::OpenDatabase(*servers.at(target.Database), target.Database, token);
        return std::make_unique<SqlRowConnection>(std::move(connection));
    }
};

SqlTarget Target(const char* database) { return SqlTarget{S("127.0.0.1"), S(database), Tessary::Sql::SqlSignIn::SqlLogin, false, S("tester")}; }

struct Fixture {
    TdsTestServer source;
    TdsTestServer target;
    std::shared_ptr<TdsSql> sql = std::make_shared<TdsSql>();
    RowsmithService service{sql};
    DataMatch match;

    Fixture()
    {
        sql->servers = {{S("src"), &source}, {S("tgt"), &target}};
        match = service.MatchAsync(Target("src"), Target("tgt"), {}, {});
    }
};

TEST(RowComparerOverTdsTest, ComparesTablesAndKeepsAServerErrorAsTheTablesOwn)
{
    Fixture f;
    f.source.On(SelectT, Response().ResultSet(Columns(), {{1, u"one", "1.50"}, {2, u"two", "2.00"}, {4, u"four", "4.00"}}));
    f.target.On(SelectT, Response().ResultSet(Columns(), {{2, u"two  ", "2.00"}, {3, u"three", nullptr}, {4, u"FOUR", "4.00"}}));
    f.source.On(SelectU, Response().Columns(Columns()).Row({1, u"a", "1.00"}).Error(245, S("Conversion failed when converting the varchar value 'secret' to data type int.")));
    f.target.On(SelectU, Response().ResultSet(Columns(), {{1, u"a", "1.00"}, {2, u"b", "1.00"}}));

    // The failing table first: the next one is still compared on the same connections.
    const DataComparison result = f.service.CompareAsync(f.match, QStringList({S("dbo.U"), S("dbo.T")}), {}, nullptr, {});
    ASSERT_EQ(result.Tables.size(), 2);
    const TableComparison& t = result.Tables[1];
    EXPECT_FALSE(t.Error) << t.Error.value_or(QString()).toStdString();
    EXPECT_EQ(t.Same, 1);
    EXPECT_EQ(t.Different, 1);
    EXPECT_EQ(t.OnlyInSource, 1);
    EXPECT_EQ(t.OnlyInTarget, 1);
    ASSERT_EQ(t.Rows.size(), 3);
    EXPECT_EQ(t.Rows[0].State, RowState::OnlyInSource);
    EXPECT_EQ(DataValues::Display(t.Rows[0].Source->at(2)), S("1.50"));
    EXPECT_EQ(t.Rows[1].State, RowState::OnlyInTarget);
    EXPECT_EQ(DataValues::Display(t.Rows[1].Target->at(2)), S("NULL"));
    EXPECT_EQ(t.Rows[2].Columns, QStringList({S("Name")}));

    const TableComparison& u = result.Tables[0];
    EXPECT_EQ(u.Error, S("Conversion failed when converting the varchar value '...' to data type int."));
    EXPECT_EQ(u.Same, 1);
    EXPECT_EQ(u.Table, S("dbo.U"));
}

// The target's connection drops during the first table: each table after it fails with the
// transport failure that broke it, which is what the user must read, not with "broken".
TEST(RowComparerOverTdsTest, AConnectionLostDuringACompareFailsTheTablesAfterItWithTheFirstFailure)
{
    Fixture f;
    f.source.On(SelectT, Response().ResultSet(Columns(), {{1, u"one", "1.50"}}));
    f.source.On(SelectU, Response().ResultSet(Columns(), {{1, u"a", "1.00"}}));
    f.target.On(SelectT, Response().Columns(Columns()).Row({1, u"one", "1.50"}).Disconnect());
    f.target.On(SelectU, Response().ResultSet(Columns(), {{1, u"a", "1.00"}}));

    const DataComparison result = f.service.CompareAsync(f.match, QStringList({S("dbo.T"), S("dbo.U")}), {}, nullptr, {});
    ASSERT_EQ(result.Tables.size(), 2);
    ASSERT_TRUE(result.Tables[0].Error.has_value());
    EXPECT_TRUE(result.Tables[0].Error->contains(S("A transport-level error occurred"))) << result.Tables[0].Error->toStdString();
    EXPECT_EQ(result.Tables[1].Error, result.Tables[0].Error);
}

TEST(RowComparerOverTdsTest, AFullPageStopsBothServersSending)
{
    Fixture f;
    const auto generated = [](std::int64_t offset) {
        return Response().GeneratedResultSet(Columns(), 20000, [offset](std::uint64_t i, RowWriter& row) {
            row.Int(static_cast<std::int64_t>(i) + 1);
            row.Text((i + offset) % 2 ? QStringLiteral("odd") : QStringLiteral("even"));
            row.Decimal(100);
        });
    };
    f.source.On(SelectT, generated(0));
    f.target.On(SelectT, generated(1));
    const RowPage page = f.service.ReadRowsAsync(f.match, S("dbo.T"), {RowState::Different}, 2, 3, std::nullopt, {});
    ASSERT_EQ(page.Rows.size(), 3);
    EXPECT_EQ(DataValues::Display(page.Rows[0].Key[0]), S("3"));
    EXPECT_TRUE(page.More);
    EXPECT_TRUE(f.source.WaitForRequests(2));
    const auto attended = [](const TdsTestServer& server) {
        for (const Request& r : server.Requests())
            if (r.kind == Request::Kind::Attention)
                return true;
        return false;
    };
    EXPECT_TRUE(attended(f.source));
    EXPECT_TRUE(attended(f.target));
}

// A server (or a proxy in front of one) that answers a row query with no result set at all must
// not read as an empty table, which a sync would empty the other side to match; nor may rows of a
// second result set pass unseen.
TEST(RowComparerOverTdsTest, ARowQueryAnsweredWithoutAResultSetOrWithTwoFailsItsTable)
{
    const auto rows = [] { return Response().ResultSet(Columns(), {{1, u"one", "1.00"}, {2, u"two", "2.00"}}); };
    struct Case {
        const char* name;
        Response source;
        Response target;
        const char* error;
    };
    const Case cases[] = {
        {"source without a result set", Response().Done(0), rows(),
         "The source answered the row query without a result set, so its rows can not be compared."},
        {"target without a result set", rows(), Response().Done(0),
         "The target answered the row query without a result set, so its rows can not be compared."},
        {"target with two result sets", rows(), rows().ResultSet(Columns(), {{3, u"three", "3.00"}}),
         "The target answered the row query with more than one result set, so its rows can not be compared."},
        {"source with an empty second set", rows().ResultSet(Columns(), {}), rows(),
         "The source answered the row query with more than one result set, so its rows can not be compared."},
        {"one result set each", rows(), rows(), nullptr},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.source.On(SelectU, rows());
        f.target.On(SelectU, rows());
        f.source.On(SelectT, c.source);
        f.target.On(SelectT, c.target);
        // The failing table first: the next one is still compared on the same connections.
        const DataComparison result = f.service.CompareAsync(f.match, QStringList({S("dbo.T"), S("dbo.U")}), {}, nullptr, {});
        ASSERT_EQ(result.Tables.size(), 2) << c.name;
        EXPECT_FALSE(result.Tables[1].Error) << c.name;
        EXPECT_EQ(result.Tables[1].Same, 2) << c.name;
        const TableComparison& t = result.Tables[0];
        if (!c.error) {
            EXPECT_FALSE(t.Error) << c.name;
            EXPECT_EQ(t.Same, 2) << c.name;
            continue;
        }
        EXPECT_EQ(t.Error, S(c.error)) << c.name;
        EXPECT_EQ(t.OnlyInTarget, 0) << c.name;

        // The sync refuses the table before writing anything.
        try {
            f.service.PreviewScriptAsync(f.match, QStringList({S("dbo.T")}), {}, QDateTime::currentDateTimeUtc(), 100000, {});
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const RowsmithException& e) {
            EXPECT_EQ(e.Message(), S("dbo.T could not be compared, so no sync was made: ") + S(c.error)) << c.name;
        }
    }
}

} // namespace
