#include "platform/mvvm/AsyncRelayCommand.h"

#include "FailureSink.h"
#include "platform/core/Exceptions.h"
#include "platform/mvvm/TaskCompletionSource.h"
#include "platform/mvvm/UiThread.h"
#include "support/qt/Pump.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Tessary::Platform;
using Tessary::Tests::PumpQueued;
using Tessary::Tests::PumpUntil;

namespace {

// A body that waits for the test to let it finish, and ends with a cancellation when asked to.
struct HeldBody {
    int runs = 0;
    Mvvm::TaskCompletionSource<> release;
    bool sawCancel = false;

    std::function<QCoro::Task<>(Core::CancellationToken)> Body()
    {
        return [this](Core::CancellationToken token) -> QCoro::Task<> {
            ++runs;
            std::stop_callback onStop(token, [this] { release.SetResult(); });
            co_await release.Task();
            if (token.stop_requested()) {
                sawCancel = true;
                throw Core::OperationCanceledException();
            }
        };
    }
};

} // namespace

TEST(AsyncRelayCommand, DoesNotStartASecondRunWhileOneRunsAndReportsIsRunning)
{
    HeldBody held;
    Mvvm::AsyncRelayCommand command(held.Body());
    QStringList changes;
    QObject::connect(&command, &Mvvm::ViewModelBase::PropertyChanged,
                     [&](std::string_view n) { changes << QString::fromLatin1(n.data(), qsizetype(n.size())); });
    QSignalSpy canExecute(&command, &Mvvm::Command::CanExecuteChanged);

    command.Execute();
    EXPECT_TRUE(command.IsRunning());
    EXPECT_FALSE(command.CanExecute());
    command.Execute();
    auto again = command.ExecuteAsync();
    EXPECT_TRUE(again.isReady()) << "a second ExecuteAsync returns at once";
    EXPECT_EQ(held.runs, 1);

    held.release.SetResult();
    EXPECT_TRUE(PumpUntil([&] { return !command.IsRunning(); }));
    EXPECT_TRUE(command.CanExecute());
    EXPECT_EQ(canExecute.count(), 2);
    EXPECT_TRUE(changes.contains("IsRunning"));
}

TEST(AsyncRelayCommand, CancelCommandCanExecuteOnlyWhileARunCanStillBeCancelled)
{
    HeldBody held;
    Mvvm::AsyncRelayCommand command(held.Body());
    Mvvm::Command* cancel = command.CancelCommand();
    EXPECT_EQ(cancel, command.CancelCommand()) << "made once and kept";
    QSignalSpy cancelChanged(cancel, &Mvvm::Command::CanExecuteChanged);
    EXPECT_FALSE(cancel->CanExecute());

    Tessary::Tests::FailureSink sink;
    auto run = command.ExecuteAsync();
    EXPECT_TRUE(cancel->CanExecute());
    cancel->Execute();
    EXPECT_TRUE(command.IsCancellationRequested());
    EXPECT_FALSE(cancel->CanExecute()) << "asked once is enough";
    EXPECT_TRUE(PumpUntil([&] { return !command.IsRunning(); }));
    EXPECT_TRUE(held.sawCancel);
    EXPECT_FALSE(cancel->CanExecute());
    EXPECT_GE(cancelChanged.count(), 3);
}

TEST(AsyncRelayCommand, ABodyWithoutATokenIsNotCancellable)
{
    Mvvm::TaskCompletionSource<> release;
    Mvvm::AsyncRelayCommand command(std::function<QCoro::Task<>()>([&]() -> QCoro::Task<> { co_await release.Task(); }));
    command.Execute();
    EXPECT_FALSE(command.CanBeCanceled());
    EXPECT_FALSE(command.CancelCommand()->CanExecute());
    release.SetResult();
    EXPECT_TRUE(PumpUntil([&] { return !command.IsRunning(); }));
}

TEST(AsyncRelayCommand, FailureOfExecuteReachesTheUnhandledRoadAndExecuteAsyncRethrowsIt)
{
    Tessary::Tests::FailureSink sink;
    Mvvm::TaskCompletionSource<> release;
    Mvvm::AsyncRelayCommand command(std::function<QCoro::Task<>()>([&]() -> QCoro::Task<> {
        co_await release.Task();
        throw Core::IOException(QStringLiteral("No disk."));
    }));
    command.Execute();
    release.SetResult();
    EXPECT_TRUE(PumpUntil([&] { return !sink.messages.isEmpty(); }));
    EXPECT_EQ(sink.messages, QStringList{"No disk."});
    EXPECT_FALSE(command.IsRunning()) << "a failed run still ends";

    QString caught;
    auto awaitIt = [&]() -> QCoro::Task<> {
        try {
            co_await command.ExecuteAsync();
        } catch (const Core::IOException& e) {
            caught = e.Message();
        }
    };
    auto task = awaitIt();
    EXPECT_TRUE(PumpUntil([&] { return !caught.isEmpty(); }));
    EXPECT_EQ(caught, "No disk.");
    EXPECT_EQ(sink.messages.size(), 1);
}

TEST(AsyncRelayCommand, CanExecuteFollowsTheTestAndTheParameter)
{
    bool allowed = false;
    Mvvm::AsyncRelayCommand command(
        [](QVariant, Core::CancellationToken) -> QCoro::Task<> { co_return; },
        [&](const QVariant& p) { return allowed && p.toString() == "go"; }, false);
    EXPECT_FALSE(command.CanExecute("go"));
    allowed = true;
    EXPECT_TRUE(command.CanExecute("go"));
    EXPECT_FALSE(command.CanExecute("stop"));
}
