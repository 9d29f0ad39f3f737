#include "platform/sqlclient/QtPrinting.h"
#include "platform/sqlclient/ServerFixture.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tessary::Tests::SqlClient;
namespace Tds = Tessary::Tests::Tds;
namespace Core = Tessary::Platform::Core;
using Tds::Response;

namespace {

class Transactions : public ::testing::Test {
protected:
    Tds::TdsTestServer server{EncryptedServer()};
    std::unique_ptr<SqlConnection> connection = OpenTo(server);

    std::vector<Tds::Request> Since(std::size_t first) const
    {
        auto all = server.Requests();
        return std::vector<Tds::Request>(all.begin() + std::ptrdiff_t(first), all.end());
    }
};

} // namespace

TEST_F(Transactions, DescriptorTravelsWithEveryRequestUntilCommit)
{
    server.On("UPDATE t", Response().Done(1, Tds::DoneStatus::Count));
    const std::size_t before = server.Requests().size();
    auto transaction = connection->BeginTransaction();
    ASSERT_NE(transaction->Descriptor(), 0u);
    EXPECT_EQ(transaction->Connection(), connection.get());

    SqlCommand command(QStringLiteral("UPDATE t"), connection.get(), transaction.get());
    EXPECT_EQ(command.ExecuteNonQuery(), 1);
    SqlCommand unbound(QStringLiteral("UPDATE t"), connection.get());
    EXPECT_THROW(unbound.ExecuteNonQuery(), Core::InvalidOperationException) << "never autocommit silently";

    transaction->Commit();
    EXPECT_EQ(transaction->Connection(), nullptr);
    EXPECT_THROW(transaction->Commit(), Core::InvalidOperationException);
    EXPECT_EQ(unbound.ExecuteNonQuery(), 1);

    const auto requests = Since(before);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].kind, Tds::Request::Kind::Transaction);
    EXPECT_EQ(requests[0].isolationLevel, 0x02) << "READ COMMITTED";
    EXPECT_EQ(requests[1].transactionDescriptor, transaction->Descriptor());
    EXPECT_EQ(requests[2].kind, Tds::Request::Kind::Transaction);
    EXPECT_EQ(requests[2].transactionDescriptor, transaction->Descriptor());
    EXPECT_EQ(requests[3].transactionDescriptor, 0u);
}

TEST_F(Transactions, ServerSideRollbackMakesTheTransactionUnusable)
{
    server.On("INSERT dup", Response()
                                .Error(2627, QStringLiteral("Violation of PRIMARY KEY constraint."), 14)
                                .RollbackTransaction()
                                .Done(0, Tds::DoneStatus::Error));
    auto transaction = connection->BeginTransaction();
    SqlCommand failing(QStringLiteral("INSERT dup"), connection.get(), transaction.get());
    EXPECT_THROW(failing.ExecuteNonQuery(), SqlException);
    EXPECT_EQ(transaction->Connection(), nullptr) << "XACT_ABORT rolled it back on the server";
    SqlCommand later(QStringLiteral("INSERT dup"), connection.get(), transaction.get());
    EXPECT_THROW(later.ExecuteNonQuery(), Core::InvalidOperationException);
    EXPECT_THROW(transaction->Rollback(), Core::InvalidOperationException);
    // The connection itself goes on outside any transaction.
    auto next = connection->BeginTransaction();
    EXPECT_NE(next->Descriptor(), 0u);
    next->Rollback();
}

TEST_F(Transactions, DestroyingAnActiveTransactionRollsItBack)
{
    const std::size_t before = server.Requests().size();
    {
        auto transaction = connection->BeginTransaction();
    }
    const auto requests = Since(before);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].kind, Tds::Request::Kind::Transaction);
    EXPECT_EQ(requests[1].text, QStringLiteral("ROLLBACK"));
}

// How a commit ends when the connection breaks somewhere in its answer: only the server's own word
// (ENVCHANGE 9) makes it committed; without it the failure is thrown and the connection is broken.
TEST_F(Transactions, ACommitIsCommittedOnceTheServerSaidSoWhateverFollows)
{
    struct Case {
        const char* name;
        Response answer;
        bool committed;
    };
    const Case cases[] = {
        {"the whole answer", Response().CommitTransaction().Done(), true},
        {"the answer, then the drop", Response().CommitTransaction().Done().Disconnect(), true},
        {"the commit's ENVCHANGE, then the drop", Response().CommitTransaction().Disconnect(), true},
        {"the commit's ENVCHANGE, then an error", Response().CommitTransaction().Error(3998, QStringLiteral("Late."), 16).Done(0, Tds::DoneStatus::Error), true},
        {"the drop before any answer", Response().Disconnect(), false},
    };
    for (const Case& c : cases) {
        Tds::TdsTestServer faulty{EncryptedServer()};
        faulty.On([&c](const Tds::Request& r) -> std::optional<Response> {
            if (r.kind != Tds::Request::Kind::Transaction || r.text != u"COMMIT")
                return std::nullopt;
            return c.answer;
        });
        auto open = OpenTo(faulty);
        auto transaction = open->BeginTransaction();
        if (c.committed) {
            EXPECT_NO_THROW(transaction->Commit({}, 0)) << c.name;
        } else {
            try {
                transaction->Commit({}, 0);
                ADD_FAILURE() << c.name << ": no failure";
            } catch (const SqlException& e) {
                EXPECT_TRUE(e.Message().startsWith(u"A transport-level error occurred")) << c.name;
            }
            EXPECT_EQ(open->State(), SqlConnectionState::Broken) << c.name;
        }
        EXPECT_FALSE(transaction->IsActive()) << c.name;
    }
}

TEST_F(Transactions, ACommitWithoutATimeOutWaitsForAStalledServerWithoutAnAttention)
{
    auto stall = std::make_shared<Tds::Stall>();
    server.On([stall](const Tds::Request& r) -> std::optional<Response> {
        if (r.kind != Tds::Request::Kind::Transaction || r.text != u"COMMIT")
            return std::nullopt;
        return Response().Stall(stall).CommitTransaction().Done();
    });
    auto transaction = connection->BeginTransaction();
    std::thread releaser([&] {
        ASSERT_TRUE(stall->WaitReached());
        stall->Release();
    });
    EXPECT_NO_THROW(transaction->Commit({}, 0));
    releaser.join();
    for (const auto& request : server.Requests())
        EXPECT_NE(request.kind, Tds::Request::Kind::Attention);
}
