#include "platform/sqlclient/QtPrinting.h"
#include "platform/sqlclient/ServerFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

// A Read's time-out counts from when it first has to wait on the network: a server that stalls
// between rows ends the waiting Read after the command time-out, while rows already received
// are read however long after the execute they are asked for.
using namespace Tessary::Tests::SqlClient;
namespace Tds = Tessary::Tests::Tds;
using Tds::Column;
using Tds::Response;
using Clock = std::chrono::steady_clock;

namespace {

class ReadTimeout : public ::testing::Test {
protected:
    ReadTimeout()
    {
        server.On("rows", Response().Columns({Column::Int("x")}).Rows({{1}, {2}, {3}}).Stall(gate).Row({4}).Done(4));
        command.SetCommandTimeout(1);
    }
    // However a test ends, the server's thread is not left held.
    ~ReadTimeout() override { gate->Release(); }

    // Releases the stall after a while from another thread, so that a Read that never times out
    // fails the test rather than hanging it.
    std::jthread ReleaseAfter(std::chrono::milliseconds wait)
    {
        return std::jthread([gate = gate, wait](std::stop_token stop) {
            const auto until = Clock::now() + wait;
            while (Clock::now() < until && !stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            gate->Release();
        });
    }

    std::shared_ptr<Tds::Stall> gate = std::make_shared<Tds::Stall>();
    Tds::TdsTestServer server{EncryptedServer()};
    std::unique_ptr<SqlConnection> connection = OpenTo(server);
    SqlCommand command{QStringLiteral("rows"), connection.get()};
};

TEST_F(ReadTimeout, AReadWaitingOnAStalledServerTimesOutAfterTheCommandTimeOut)
{
    auto reader = command.ExecuteReader();
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(reader->Read());
        EXPECT_EQ(reader->GetInt32(0), i);
    }
    const std::jthread release = ReleaseAfter(std::chrono::seconds(6));
    const auto start = Clock::now();
    try {
        reader->Read();
        ADD_FAILURE() << "the read waited for the stalled row without timing out";
    } catch (const SqlException& e) {
        EXPECT_TRUE(e.IsTimeout()) << e.Message().toStdString();
    }
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(Attentions(server), 1u);
}

TEST_F(ReadTimeout, RowsAlreadyReceivedReadLongAfterTheExecuteDoNotTimeOut)
{
    auto reader = command.ExecuteReader();
    std::this_thread::sleep_for(std::chrono::milliseconds(1300)); // past the execute's time-out
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(reader->Read());
        EXPECT_EQ(reader->GetInt32(0), i);
    }
    // The fourth row waits on the network from now, well inside its own second.
    const std::jthread release = ReleaseAfter(std::chrono::milliseconds(200));
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetInt32(0), 4);
    EXPECT_FALSE(reader->Read());
    EXPECT_EQ(Attentions(server), 0u);
}

} // namespace
