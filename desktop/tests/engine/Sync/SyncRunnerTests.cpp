#include "engine/RowsmithException.h"
#include "engine/Sync/SyncRunner.h"
#include "platform/core/Exceptions.h"

#include "engine/QStringPrinting.h"
#include "engine/Sync/SyncTesting.h"
#include "engine/Sync/TdsTarget.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
namespace Tds = Tessary::Tests::Tds;
using Tds::Request;
using Tds::Response;
using Tessary::Platform::Core::CancellationTokenSource;
using Tessary::Platform::Core::OperationCanceledException;

namespace {

class SyncRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.On([](const Request& r) { return r.text.startsWith(u"UPDATE"); }, Response().Done(1));
        before = server.Requests().size();
    }

    // What reached the server since the connection was open: "batch <text>" or "tm <BEGIN|COMMIT|ROLLBACK>".
    QStringList Sent() const
    {
        QStringList sent;
        const auto all = server.Requests();
        for (std::size_t i = before; i < all.size(); ++i)
            sent.append((all[i].kind == Request::Kind::Transaction ? S("tm ") : S("batch ")) + all[i].text);
        return sent;
    }

    static QString Statement(int i) { return S("UPDATE t SET x = ") + QString::number(i) + u';'; }

    Tds::TdsTestServer server;
    std::unique_ptr<Tessary::Platform::SqlClient::SqlConnection> connection = OpenTo(server);
    std::size_t before = 0;
};

TEST_F(SyncRunnerTest, WithNothingToChangeItSetsTheSessionBeginsAndCommits)
{
    {
        SyncRunner runner(*connection, 200);
        runner.BeginAsync(SyncHeader{}, {});
        runner.CommentAsync(S("dbo.T"), {});
        runner.EndAsync({});
    }
    EXPECT_EQ(Sent(), QStringList({S("batch SET XACT_ABORT ON; SET NOCOUNT ON;"), S("tm BEGIN"), S("tm COMMIT")}));
}

TEST_F(SyncRunnerTest, StatementsGoInBatchesOf200InTheTransaction)
{
    SyncRunner runner(*connection, 200);
    runner.BeginAsync(SyncHeader{}, {});
    QStringList first;
    for (int i = 0; i < 200; ++i) {
        runner.StatementAsync(Statement(i), {});
        first.append(Statement(i));
    }
    EXPECT_EQ(Sent().size(), 3) << "sent when the 200th arrives";
    runner.StatementAsync(Statement(200), {});
    runner.EndAsync({});
    EXPECT_EQ(Sent(), QStringList({S("batch SET XACT_ABORT ON; SET NOCOUNT ON;"), S("tm BEGIN"), S("batch ") + first.join(u'\n'),
                                   S("batch ") + Statement(200), S("tm COMMIT")}));
    const auto requests = server.Requests();
    EXPECT_NE(requests[before + 2].transactionDescriptor.value_or(0), 0u);
    EXPECT_EQ(requests[before + 2].transactionDescriptor, requests[before + 3].transactionDescriptor);
}

TEST_F(SyncRunnerTest, CommentsNeverReachTheServerAndCountTowardNoBatch)
{
    SyncRunner runner(*connection, 3);
    runner.BeginAsync(SyncHeader{}, {});
    runner.CommentAsync(S("dbo.A"), {});
    runner.StatementAsync(Statement(1), {});
    runner.CommentAsync(S("dbo.B"), {});
    runner.StatementAsync(Statement(2), {});
    runner.CommentAsync(S("dbo.C"), {});
    EXPECT_EQ(Sent().size(), 2);
    runner.StatementAsync(Statement(3), {});
    runner.EndAsync({});
    EXPECT_EQ(Sent().mid(2), QStringList({S("batch ") + QStringList({Statement(1), Statement(2), Statement(3)}).join(u'\n'),
                                          S("tm COMMIT")}));
}

TEST_F(SyncRunnerTest, ABatchHoldsAtMostFourMillionCharactersUnlessItHoldsOneStatement)
{
    const QString three = S("UPDATE t SET x = '") + QString(3'000'000 - 20, u'a') + S("';");
    const QString oneAndHalf = S("UPDATE t SET x = '") + QString(1'500'000 - 20, u'b') + S("';");
    SyncRunner runner(*connection, 200);
    runner.BeginAsync(SyncHeader{}, {});
    runner.StatementAsync(three, {});
    EXPECT_EQ(Sent().size(), 2);
    runner.StatementAsync(oneAndHalf, {});
    EXPECT_EQ(Sent().size(), 3) << "the first goes when the second arrives";
    runner.EndAsync({});
    EXPECT_EQ(Sent().mid(2), QStringList({S("batch ") + three, S("batch ") + oneAndHalf, S("tm COMMIT")}));
}

TEST_F(SyncRunnerTest, ADuplicateKeyInTheThirdBatchRollsEverythingBackAndKeepsTheValueOut)
{
    server.On([](const Request& r) { return r.text.contains(u"dup"); },
              Response()
                  .Error(2627, S("Violation of PRIMARY KEY constraint 'PK_T'. Cannot insert duplicate key in object 'dbo.T'. "
                                 "The duplicate key value is (Secret Name)."), 14)
                  .RollbackTransaction()
                  .Done(0, Tds::DoneStatus::Error));
    SyncRunner runner(*connection, 2);
    runner.BeginAsync(SyncHeader{}, {});
    for (int i = 0; i < 4; ++i)
        runner.StatementAsync(Statement(i), {});
    runner.StatementAsync(S("INSERT dup;"), {});
    try {
        runner.StatementAsync(Statement(5), {});
        FAIL() << "no failure";
    } catch (const RowsmithException& e) {
        EXPECT_TRUE(e.Message().startsWith(S("The sync failed and was rolled back, so the target is as it was: Violation of PRIMARY KEY")))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(S("Secret Name")));
    }
    // The server had already ended the transaction: no explicit rollback, and nothing runs after.
    EXPECT_THROW(runner.StatementAsync(Statement(6), {}), Tessary::Platform::Core::InvalidOperationException);
    EXPECT_THROW(runner.EndAsync({}), Tessary::Platform::Core::InvalidOperationException);
    runner.DisposeAsync();
    const QStringList sent = Sent();
    ASSERT_EQ(sent.size(), 5);
    EXPECT_TRUE(sent[4].startsWith(S("batch INSERT dup;")));
}

TEST_F(SyncRunnerTest, AnErrorThatLeavesTheTransactionOpenIsRolledBackByTheRunner)
{
    server.On([](const Request& r) { return r.text.contains(u"bad"); },
              Response().Error(547, S("The DELETE statement conflicted with the REFERENCE constraint."), 16).Done(0, Tds::DoneStatus::Error));
    SyncRunner runner(*connection, 200);
    runner.BeginAsync(SyncHeader{}, {});
    runner.StatementAsync(S("DELETE bad;"), {});
    EXPECT_THROW(runner.EndAsync({}), RowsmithException);
    EXPECT_EQ(Sent().mid(2), QStringList({S("batch DELETE bad;"), S("tm ROLLBACK")}));
}

TEST_F(SyncRunnerTest, CancellingBeforeTheCommitRollsBack)
{
    CancellationTokenSource cancel;
    {
        SyncRunner runner(*connection, 200);
        runner.BeginAsync(SyncHeader{}, {});
        runner.StatementAsync(Statement(1), cancel.get_token());
        cancel.request_stop();
        EXPECT_THROW(runner.EndAsync(cancel.get_token()), OperationCanceledException);
    }
    const QStringList sent = Sent();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), S("tm ROLLBACK"));
    EXPECT_FALSE(sent.contains(S("tm COMMIT")));
}

TEST_F(SyncRunnerTest, ACommitOnItsWayIsNotCancelled)
{
    server.On([](const Request& r) -> std::optional<Response> {
        if (r.kind != Request::Kind::Transaction || r.text != u"COMMIT")
            return std::nullopt;
        return Response().Pause(300).CommitTransaction().Done();
    });
    CancellationTokenSource cancel;
    SyncRunner runner(*connection, 200);
    runner.BeginAsync(SyncHeader{}, {});
    runner.StatementAsync(Statement(1), cancel.get_token());
    std::thread canceller([&] {
        server.WaitForRequests(before + 4);
        cancel.request_stop();
    });
    EXPECT_NO_THROW(runner.EndAsync(cancel.get_token()));
    canceller.join();
    runner.DisposeAsync();
    EXPECT_EQ(Sent().mid(2), QStringList({S("batch ") + Statement(1), S("tm COMMIT")}));
}

// The commit's answer decides what the runner reports: committed, refused (rolled back, so the
// target is as it was), or sent with no answer at all (the target may hold every change).
TEST_F(SyncRunnerTest, TheCommitsAnswerDecidesWhatTheRunnerReports)
{
    enum class Outcome { Committed, Unconfirmed, RolledBack };
    struct Case {
        const char* name;
        Response answer;
        Outcome outcome;
    };
    const Case cases[] = {
        {"answered", Response().CommitTransaction().Done(), Outcome::Committed},
        {"dropped after the answer", Response().CommitTransaction().Done().Disconnect(), Outcome::Committed},
        {"ENVCHANGE, then dropped", Response().CommitTransaction().Disconnect(), Outcome::Committed},
        {"dropped before any answer", Response().Disconnect(), Outcome::Unconfirmed},
        {"refused", Response().Error(3930, S("The current transaction cannot be committed."), 16).Done(0, Tds::DoneStatus::Error),
         Outcome::RolledBack},
    };
    for (const Case& c : cases) {
        Tds::TdsTestServer target;
        target.On([](const Request& r) { return r.text.startsWith(u"UPDATE"); }, Response().Done(1));
        target.On([&c](const Request& r) -> std::optional<Response> {
            if (r.kind != Request::Kind::Transaction || r.text != u"COMMIT")
                return std::nullopt;
            return c.answer;
        });
        auto open = OpenTo(target);
        SyncRunner runner(*open, 200);
        runner.BeginAsync(SyncHeader{}, {});
        runner.StatementAsync(Statement(1), {});
        if (c.outcome == Outcome::RolledBack) {
            try {
                runner.EndAsync({});
                ADD_FAILURE() << c.name << ": no failure";
            } catch (const RowsmithException& e) {
                EXPECT_TRUE(e.Message().startsWith(S("The sync failed and was rolled back, so the target is as it was: The current")))
                    << c.name << ": " << e.Message().toStdString();
            }
        } else {
            EXPECT_NO_THROW(runner.EndAsync({})) << c.name;
        }
        EXPECT_EQ(runner.CommitUnconfirmed(), c.outcome == Outcome::Unconfirmed) << c.name;
        runner.DisposeAsync();
        QStringList transactions;
        for (const auto& r : target.Requests())
            if (r.kind == Request::Kind::Transaction)
                transactions.append(r.text);
        EXPECT_EQ(transactions, c.outcome == Outcome::RolledBack ? QStringList({S("BEGIN"), S("COMMIT"), S("ROLLBACK")})
                                                                 : QStringList({S("BEGIN"), S("COMMIT")}))
            << c.name;
    }
}

// The server answered the last batch and went away before the commit: the commit can not reach
// it, and a server that ends a session rolls its transaction back.
TEST_F(SyncRunnerTest, ACommitTheServerCanNoLongerReceiveIsReportedRolledBack)
{
    server.On([](const Request& r) { return r.text.startsWith(u"UPDATE"); }, Response().Done(1).Disconnect());
    SyncRunner runner(*connection, 1);
    runner.BeginAsync(SyncHeader{}, {});
    runner.StatementAsync(Statement(1), {});
    ASSERT_TRUE(server.WaitForClosedConnections(1));
    try {
        runner.EndAsync({});
        FAIL() << "no failure";
    } catch (const RowsmithException& e) {
        EXPECT_EQ(e.Message(), S("The sync failed and was rolled back, so the target is as it was: A transport-level error "
                                 "occurred: The server closed the connection."));
    }
    EXPECT_FALSE(runner.CommitUnconfirmed());
    EXPECT_FALSE(Sent().contains(S("tm COMMIT")));
}

// A commit that takes long (a slow log flush, a synchronous replica) is waited for like a batch:
// no ATTENTION goes out while the server works, and the run ends committed.
TEST_F(SyncRunnerTest, ASlowCommitIsWaitedForWithoutATimeOut)
{
    auto stall = std::make_shared<Tds::Stall>();
    server.On([stall](const Request& r) -> std::optional<Response> {
        if (r.kind != Request::Kind::Transaction || r.text != u"COMMIT")
            return std::nullopt;
        return Response().Stall(stall).CommitTransaction().Done();
    });
    SyncRunner runner(*connection, 200);
    runner.BeginAsync(SyncHeader{}, {});
    runner.StatementAsync(Statement(1), {});
    std::thread releaser([&] {
        EXPECT_TRUE(stall->WaitReached());
        stall->Release();
    });
    EXPECT_NO_THROW(runner.EndAsync({}));
    releaser.join();
    EXPECT_FALSE(runner.CommitUnconfirmed());
    EXPECT_EQ(Sent().mid(2), QStringList({S("batch ") + Statement(1), S("tm COMMIT")})) << "no ATTENTION, no ROLLBACK";
}

} // namespace
