#include "platform/mvvm/AsyncGate.h"

#include "platform/core/Exceptions.h"
#include "platform/mvvm/UiThread.h"
#include "support/qt/Pump.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace Tessary::Platform;
using Tessary::Tests::PumpQueued;
using Tessary::Tests::PumpUntil;

namespace {

QCoro::Task<> Enter(Mvvm::AsyncGate& gate, QStringList& log, QString name, Core::CancellationToken token = {})
{
    try {
        co_await gate.WaitAsync(token);
        log << name;
    } catch (const Core::OperationCanceledException&) {
        log << name + " cancelled";
    }
}

} // namespace

TEST(AsyncGate, ServesWaitersOneAtATimeFirstComeFirstServed)
{
    Mvvm::AsyncGate gate;
    QStringList log;
    auto a = Enter(gate, log, "a");
    auto b = Enter(gate, log, "b");
    auto c = Enter(gate, log, "c");
    EXPECT_EQ(log, QStringList{"a"}) << "a free gate is taken without suspending";
    gate.Release();
    EXPECT_EQ(log, QStringList{"a"}) << "the next waiter resumes through a queued call";
    PumpQueued();
    EXPECT_EQ(log, (QStringList{"a", "b"}));
    gate.Release();
    PumpQueued();
    EXPECT_EQ(log, (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(gate.IsHeld());
    gate.Release();
    EXPECT_FALSE(gate.IsHeld());
    EXPECT_THROW(gate.Release(), Core::InvalidOperationException);
}

TEST(AsyncGate, CancellingAWaiterTakesItOutOfTheQueueAndTheSlotGoesToTheNext)
{
    Mvvm::AsyncGate gate;
    QStringList log;
    std::stop_source stopB;
    auto a = Enter(gate, log, "a");
    auto b = Enter(gate, log, "b", stopB.get_token());
    auto c = Enter(gate, log, "c");
    stopB.request_stop();
    PumpQueued();
    EXPECT_EQ(log, (QStringList{"a", "b cancelled"}));
    gate.Release();
    PumpQueued();
    EXPECT_EQ(log, (QStringList{"a", "b cancelled", "c"}));
}

TEST(AsyncGate, AnAlreadyCancelledTokenFailsEvenWhenTheGateIsFree)
{
    Mvvm::AsyncGate gate;
    QStringList log;
    std::stop_source stop;
    stop.request_stop();
    auto a = Enter(gate, log, "a", stop.get_token());
    EXPECT_EQ(log, QStringList{"a cancelled"});
    EXPECT_FALSE(gate.IsHeld());
    EXPECT_THROW(gate.Wait(stop.get_token()), Core::OperationCanceledException);
}

TEST(AsyncGate, ABlockingWaiterOnAnotherThreadWaitsForTheCoroutineHolderAndCanBeCancelled)
{
    Mvvm::AsyncGate gate;
    QStringList log;
    auto a = Enter(gate, log, "a");
    std::atomic<bool> entered = false;
    std::thread worker([&] {
        gate.Wait();
        entered = true;
        gate.Release();
    });
    std::stop_source stop;
    std::atomic<bool> cancelled = false;
    std::thread cancelledWorker([&] {
        try {
            gate.Wait(stop.get_token());
        } catch (const Core::OperationCanceledException&) {
            cancelled = true;
        }
    });
    QTest::qWait(50);
    EXPECT_FALSE(entered);
    stop.request_stop();
    cancelledWorker.join();
    EXPECT_TRUE(cancelled);
    gate.Release();
    worker.join();
    EXPECT_TRUE(entered);
    EXPECT_FALSE(gate.IsHeld());
}
