#include "platform/sqlclient/QtPrinting.h"
#include "platform/sqlclient/ServerFixture.h"

#include <gtest/gtest.h>

// Where a response ends, as the client's requests recorded by the test server show it: what the
// client sends after a reader is read to its end, what LOGIN7 asks for and what the login says.
using namespace Tessary::Tests::SqlClient;
namespace Tds = Tessary::Tests::Tds;
using Tds::Column;
using Tds::Response;

namespace {

void ExpectUsable(Tds::TdsTestServer& server, SqlConnection& connection)
{
    server.On("SELECT 1", Response().ResultSet({Column::Int("x")}, {{1}}));
    SqlCommand next(QStringLiteral("SELECT 1"), &connection);
    EXPECT_EQ(std::get<std::int32_t>(next.ExecuteScalar()), 1);
    EXPECT_EQ(connection.State(), SqlConnectionState::Open);
}

} // namespace

TEST(ResponseEnd, AReaderReadToItsEndClosesWithoutAttention)
{
    struct Case {
        const char* Name;
        Response Answer;
        int Sets;
    };
    const std::vector<Column> columns = {Column::Int("k"), Column::NVarChar("v", 10).Nullable()};
    const std::vector<Case> cases = {
        {"one result set", Response().ResultSet(columns, {{1, u"a"}, {2, nullptr}}), 1},
        {"an empty result set", Response().ResultSet(columns, {}), 1},
        {"two statements", Response().ResultSet(columns, {{1, u"a"}}).ResultSet(columns, {{2, u"b"}}), 2},
    };
    for (const Case& c : cases) {
        Tds::TdsTestServer server(EncryptedServer());
        auto connection = OpenTo(server);
        server.On("q", c.Answer);
        {
            SqlCommand command(QStringLiteral("q"), connection.get());
            auto reader = command.ExecuteReader();
            // As the listings read: every row of the last set, then closed (no last NextResult).
            for (int set = 0; set < c.Sets; ++set) {
                ASSERT_TRUE(set == 0 || reader->NextResult()) << c.Name;
                while (reader->Read()) {
                }
            }
        }
        EXPECT_EQ(Attentions(server), 0u) << c.Name << ": the server had ended the response";
        ExpectUsable(server, *connection);
    }
}

TEST(ResponseEnd, AReaderClosedBeforeTheLastDoneStillStopsTheResponse)
{
    Tds::TdsTestServer server(EncryptedServer());
    auto connection = OpenTo(server);
    const std::vector<Column> columns = {Column::Int("k")};
    server.On("q", Response().ResultSet(columns, {{1}, {2}}).ResultSet(columns, {{3}}));
    {
        SqlCommand command(QStringLiteral("q"), connection.get());
        auto reader = command.ExecuteReader();
        while (reader->Read()) {
        }
    }
    EXPECT_EQ(Attentions(server), 1u) << "a DONE with more to come is not the end";
    ExpectUsable(server, *connection);
}

TEST(ResponseEnd, LoginAsksTheServerNotToConvertTextAndKeepsItsMessages)
{
    Tds::TdsTestServer server(EncryptedServer());
    auto connection = OpenTo(server);
    const auto logins = server.Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].optionFlags3 & 0x08, 0x08) << "fUnknownCollationHandling";
    EXPECT_EQ(logins[0].optionFlags3 & 0x10, 0x10) << "fExtension";

    QList<int> numbers;
    for (const SqlError& message : connection->InfoMessages())
        numbers.append(message.Number);
    EXPECT_EQ(numbers, (QList<int>{5701, 5703})) << "the session-options batch must not clear them";
}

TEST(ResponseEnd, AResponseWithoutAResultSetHasNoColumnsAfterOneThatHadThem)
{
    Tds::TdsTestServer server(EncryptedServer());
    auto connection = OpenTo(server);
    server.On("with", Response().ResultSet({Column::Int("k"), Column::Int("v")}, {{1, 2}}));
    server.On("without", Response().Done(0));
    {
        SqlCommand command(QStringLiteral("with"), connection.get());
        auto reader = command.ExecuteReader();
        EXPECT_EQ(reader->FieldCount(), 2);
        while (reader->Read()) {
        }
    }
    SqlCommand command(QStringLiteral("without"), connection.get());
    auto reader = command.ExecuteReader();
    EXPECT_EQ(reader->FieldCount(), 0) << "the earlier response's columns are not this one's";
    EXPECT_FALSE(reader->Read());
}
