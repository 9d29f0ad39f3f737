#include "platform/sqlclient/QtPrinting.h"
#include "platform/sqlclient/ServerFixture.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tessary::Tests::SqlClient;
namespace Tds = Tessary::Tests::Tds;
namespace Core = Tessary::Platform::Core;
using Tds::Column;
using Tds::Response;

namespace {

class Attention : public ::testing::TestWithParam<bool> {
protected:
    Tds::ServerOptions Options() const
    {
        Tds::ServerOptions o = EncryptedServer();
        o.attentionAckSeparate = GetParam();
        return o;
    }
    Tds::TdsTestServer server{Options()};
    std::unique_ptr<SqlConnection> connection = OpenTo(server);

    void ExpectUsable()
    {
        server.On("SELECT 1", Response().ResultSet({Column::Int("x")}, {{1}}));
        SqlCommand next(QStringLiteral("SELECT 1"), connection.get());
        EXPECT_EQ(std::get<std::int32_t>(next.ExecuteScalar()), 1);
        EXPECT_EQ(connection->State(), SqlConnectionState::Open);
    }
};

} // namespace

TEST_P(Attention, TimeOutIsErrorMinusTwoAndTheConnectionStaysUsable)
{
    server.On("WAITFOR", Response().Columns({Column::Int("x")}).Row({1}).Pause(20000).Row({2}).Done(2));
    SqlCommand command(QStringLiteral("WAITFOR"), connection.get());
    command.SetCommandTimeout(1);
    const auto start = std::chrono::steady_clock::now();
    try {
        auto reader = command.ExecuteReader();
        while (reader->Read()) {
        }
        FAIL() << "no time-out";
    } catch (const SqlException& e) {
        EXPECT_EQ(e.Number(), -2);
        EXPECT_TRUE(e.IsTimeout());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(Attentions(server), 1u);
    ExpectUsable();
}

TEST_P(Attention, CancelFromAnotherThread)
{
    server.On("WAITFOR", Response().Pause(20000).Done());
    SqlCommand command(QStringLiteral("WAITFOR"), connection.get());
    command.SetCommandTimeout(0);
    const std::size_t before = server.Requests().size();
    std::thread canceller([&] {
        server.WaitForRequests(before + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        command.Cancel();
    });
    try {
        command.ExecuteNonQuery();
        ADD_FAILURE() << "not cancelled";
    } catch (const SqlException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("cancelled")));
    }
    canceller.join();
    ExpectUsable();
}

TEST_P(Attention, TokenCancellationIsNotASqlFailure)
{
    server.On("WAITFOR", Response().Pause(20000).Done());
    SqlCommand command(QStringLiteral("WAITFOR"), connection.get());
    Core::CancellationTokenSource source;
    const std::size_t before = server.Requests().size();
    std::thread canceller([&] {
        server.WaitForRequests(before + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        source.request_stop();
    });
    EXPECT_THROW(command.ExecuteNonQuery(source.get_token()), Core::OperationCanceledException);
    canceller.join();
    ExpectUsable();
}

TEST_P(Attention, ClosingAReaderEarlyDrainsOnlyToTheAcknowledgement)
{
    const std::uint64_t total = 2'000'000;
    server.On("big", Response().GeneratedResultSet({Column::BigInt("k"), Column::NVarChar("n", 50)}, total,
                                                   [](std::uint64_t i, Tds::RowWriter& row) {
                                                       row.Int(std::int64_t(i));
                                                       row.Text(QStringLiteral("row text that takes some room"));
                                                   }));
    SqlCommand command(QStringLiteral("big"), connection.get());
    const auto start = std::chrono::steady_clock::now();
    {
        auto reader = command.ExecuteReader();
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(reader->Read());
        EXPECT_EQ(reader->GetInt64(0), 9);
    }
    EXPECT_EQ(Attentions(server), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "read the whole table";
    ExpectUsable();
}

TEST_P(Attention, ATokenCancelledBetweenRowsAlreadyReceivedStopsTheNextRead)
{
    server.On("rows", Response().GeneratedResultSet({Column::BigInt("k")}, 100000, [](std::uint64_t i, Tds::RowWriter& row) {
        row.Int(std::int64_t(i));
    }));
    SqlCommand command(QStringLiteral("rows"), connection.get());
    Core::CancellationTokenSource source;
    {
        auto reader = command.ExecuteReader(source.get_token());
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(reader->Read(source.get_token()));
        source.request_stop();
        EXPECT_THROW(reader->Read(source.get_token()), Core::OperationCanceledException);
    }
    EXPECT_EQ(Attentions(server), 1u);
    ExpectUsable();
}

TEST_P(Attention, ATokenCancelledFromAnotherThreadWakesAWaitingRead)
{
    // Enough rows for whole packets to go out before the pause holds back the last one.
    std::vector<Tds::Row> rows;
    for (int i = 0; i < 5000; ++i)
        rows.push_back({i});
    server.On("WAITFOR", Response().Columns({Column::Int("x")}).Rows(rows).Pause(20000).Row({2}).Done(2));
    SqlCommand command(QStringLiteral("WAITFOR"), connection.get());
    command.SetCommandTimeout(0);
    Core::CancellationTokenSource source;
    const auto start = std::chrono::steady_clock::now();
    {
        auto reader = command.ExecuteReader(source.get_token());
        ASSERT_TRUE(reader->Read(source.get_token())) << "the first packet came before the pause";
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            source.request_stop();
        });
        int read = 1;
        try {
            while (reader->Read(source.get_token()))
                ++read;
            ADD_FAILURE() << "not cancelled";
        } catch (const Core::OperationCanceledException&) {
        }
        EXPECT_LT(read, 5000) << "the rows after the pause never came";
        canceller.join();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(Attentions(server), 1u);
    ExpectUsable();
}

INSTANTIATE_TEST_SUITE_P(Acknowledgement, Attention, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Separate") : std::string("Inline"); });

TEST(Shaping, SmallPacketsAndSplitWritesReadTheSame)
{
    Tds::ServerOptions options = EncryptedServer();
    options.packetSize = 512;
    options.writes = Tds::WriteShaping{7, 0};
    Tds::TdsTestServer server(options);
    std::vector<Tds::Row> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({i, QStringLiteral("value %1 ").arg(i).repeated(5)});
    server.On("rows", Response().Plp({5, true}).ResultSet({Column::Int("k"), Column::NVarChar("v", Column::Max)}, rows));
    auto connection = OpenTo(server);
    EXPECT_EQ(connection->PacketSize(), 512);
    SqlCommand command(QStringLiteral("rows"), connection.get());
    auto reader = command.ExecuteReader();
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(reader->Read());
        ASSERT_EQ(reader->GetInt32(0), i);
        ASSERT_EQ(reader->GetString(1), QStringLiteral("value %1 ").arg(i).repeated(5));
    }
    EXPECT_FALSE(reader->Read());
}
