#include "platform/mvvm/UiThread.h"

#include "FailureSink.h"
#include "platform/core/Exceptions.h"
#include "platform/mvvm/TaskCompletionSource.h"
#include "support/qt/Pump.h"

#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace Tessary::Platform;
using Tessary::Tests::PumpQueued;
using Tessary::Tests::PumpUntil;

TEST(UiPost, RunsLaterOnTheUiThreadInTheOrderPostedFromAnyThread)
{
    QList<int> order;
    QList<QThread*> threads;
    Mvvm::Ui::Post([&] { order << 1; threads << QThread::currentThread(); });
    std::thread([&] { Mvvm::Ui::Post([&] { order << 2; threads << QThread::currentThread(); }); }).join();
    Mvvm::Ui::Post([&] { order << 3; });
    EXPECT_TRUE(order.isEmpty());
    PumpQueued();
    EXPECT_EQ(order, (QList<int>{1, 2, 3}));
    EXPECT_EQ(threads, (QList<QThread*>{qApp->thread(), qApp->thread()}));
}

TEST(UiFire, FailureOfAFiredTaskReachesTheUnhandledRoad)
{
    Tessary::Tests::FailureSink sink;
    Mvvm::TaskCompletionSource<> gate;
    auto failing = [](Mvvm::TaskCompletionSource<> wait) -> QCoro::Task<> {
        co_await wait.Task();
        throw Core::IOException(QStringLiteral("Disk gone."));
    };
    Mvvm::Ui::Fire(failing(gate));
    EXPECT_TRUE(sink.messages.isEmpty());
    gate.SetResult();
    EXPECT_TRUE(PumpUntil([&] { return !sink.messages.isEmpty(); }));
    EXPECT_EQ(sink.messages, QStringList{"Disk gone."});
}

TEST(TaskCompletionSource, ResumesItsWaiterThroughAQueuedCallNeverInline)
{
    Mvvm::TaskCompletionSource<int> source;
    std::optional<int> got;
    auto waiter = [&]() -> QCoro::Task<> { got = co_await source.Task(); };
    Mvvm::Ui::Fire(waiter());
    EXPECT_TRUE(source.SetResult(7));
    EXPECT_FALSE(got.has_value()) << "the setter must not run the waiter";
    EXPECT_FALSE(source.SetResult(8)) << "the first result wins";
    EXPECT_TRUE(PumpUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got, 7);
}

TEST(TaskCompletionSource, CarriesAFailureToTheWaiterAndResultsSetBeforeTheAwait)
{
    Mvvm::TaskCompletionSource<QString> failed;
    failed.SetException(std::make_exception_ptr(Core::TimeoutException(QStringLiteral("Too slow."))));
    QString caught;
    auto waiter = [&]() -> QCoro::Task<> {
        try {
            co_await failed.Task();
        } catch (const Core::TimeoutException& e) {
            caught = e.Message();
        }
    };
    Mvvm::Ui::Fire(waiter());
    EXPECT_EQ(caught, "Too slow.") << "an already completed source does not suspend";
}
