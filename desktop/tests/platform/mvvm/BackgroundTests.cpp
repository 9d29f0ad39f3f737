#include "platform/mvvm/Background.h"

#include "platform/core/Exceptions.h"
#include "support/qt/Pump.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace Tessary::Platform;
using Tessary::Tests::PumpUntil;

TEST(BackgroundRun, RunsOnAnotherThreadAndResumesOnTheAwaitingThreadWithTheResult)
{
    QThread* workThread = nullptr;
    QThread* resumedOn = nullptr;
    std::optional<int> result;
    auto run = [&]() -> QCoro::Task<> {
        result = co_await Mvvm::Background::Run([&] {
            workThread = QThread::currentThread();
            return 42;
        });
        resumedOn = QThread::currentThread();
    };
    auto task = run();
    EXPECT_TRUE(PumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, 42);
    EXPECT_NE(workThread, qApp->thread());
    EXPECT_EQ(resumedOn, qApp->thread());
}

TEST(BackgroundRun, RethrowsTheOriginalExceptionTypeWithItsMessage)
{
    bool done = false;
    QString caught;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await Mvvm::Background::Run([] { throw Core::JsonException(QStringLiteral("Bad JSON."), "$.a", 2, 3); });
        } catch (const Core::JsonException& e) {
            caught = e.Message() + " " + e.Path() + " " + QString::number(*e.LineNumber());
        } catch (...) {
            caught = "wrong type";
        }
        done = true;
    };
    auto task = run();
    EXPECT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_EQ(caught, "Bad JSON. $.a 2");
}

TEST(BackgroundRun, HandsTheTokenToWorkThatTakesOne)
{
    std::stop_source source;
    source.request_stop();
    bool done = false;
    bool cancelled = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await Mvvm::Background::Run(
                [](Core::CancellationToken token) { Core::ThrowIfCancellationRequested(token); }, source.get_token());
        } catch (const Core::OperationCanceledException&) {
            cancelled = true;
        }
        done = true;
    };
    auto task = run();
    EXPECT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_TRUE(cancelled);
}
