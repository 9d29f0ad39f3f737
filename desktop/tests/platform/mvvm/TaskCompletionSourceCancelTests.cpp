#include "platform/mvvm/TaskCompletionSource.h"

#include "platform/core/Exceptions.h"
#include "platform/mvvm/UiThread.h"
#include "support/qt/Pump.h"

#include <gtest/gtest.h>
#include <thread>

using namespace Tessary::Platform;
using Tessary::Tests::PumpQueued;
using Tessary::Tests::PumpUntil;

namespace {

// Waits with the token and records the value or whether the wait was cancelled.
struct Waiting {
    std::optional<int> got;
    bool cancelled = false;
    bool done = false;

    QCoro::Task<> Wait(Mvvm::TaskCompletionSource<int> source, Core::CancellationToken token)
    {
        try {
            got = co_await source.Task(token);
        } catch (const Core::OperationCanceledException&) {
            cancelled = true;
        }
        done = true;
    }
};

} // namespace

TEST(TaskCompletionSourceCancellableWait, CancellingEndsTheWaitButLeavesTheResultOpen)
{
    Mvvm::TaskCompletionSource<int> source;
    std::stop_source stop;
    Waiting waiting;
    Mvvm::Ui::Fire(waiting.Wait(source, stop.get_token()));
    PumpQueued();
    EXPECT_FALSE(waiting.done);
    std::thread([&] { stop.request_stop(); }).join();
    EXPECT_FALSE(waiting.done) << "the waiter resumes through a queued call";
    ASSERT_TRUE(PumpUntil([&] { return waiting.done; }));
    EXPECT_TRUE(waiting.cancelled);
    EXPECT_TRUE(source.SetResult(4)) << "the result was never set by the cancellation";
    PumpQueued();
}

TEST(TaskCompletionSourceCancellableWait, AResultBeforeTheCancellationWins)
{
    Mvvm::TaskCompletionSource<int> source;
    std::stop_source stop;
    Waiting waiting;
    Mvvm::Ui::Fire(waiting.Wait(source, stop.get_token()));
    source.SetResult(9);
    stop.request_stop();
    ASSERT_TRUE(PumpUntil([&] { return waiting.done; }));
    EXPECT_FALSE(waiting.cancelled);
    EXPECT_EQ(waiting.got, 9);
}

TEST(TaskCompletionSourceCancellableWait, AnAlreadyCancelledTokenEndsTheWaitAtOnce)
{
    Mvvm::TaskCompletionSource<int> source;
    std::stop_source stop;
    stop.request_stop();
    Waiting waiting;
    Mvvm::Ui::Fire(waiting.Wait(source, stop.get_token()));
    ASSERT_TRUE(PumpUntil([&] { return waiting.done; }));
    EXPECT_TRUE(waiting.cancelled);
}
