#pragma once

#include "platform/core/Cancellation.h"
#include "platform/mvvm/Command.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace Tessary::Platform::Mvvm {

class RelayCommand;

// A command over a coroutine body. It never runs twice at once: while it runs it cannot execute,
// and a second ExecuteAsync returns at once. A body that takes a token can be cancelled through
// Cancel() or CancelCommand(). Execute() starts the run and sends an escaping failure down the
// unhandled-failure road; ExecuteAsync() lets the caller await the run and its failure.
class AsyncRelayCommand : public Command {
    Q_OBJECT
public:
    using Body = std::function<QCoro::Task<>(QVariant, Core::CancellationToken)>;
    using Test = std::function<bool(const QVariant&)>;

    AsyncRelayCommand(std::function<QCoro::Task<>(Core::CancellationToken)> body,
                      std::function<bool()> canExecute = {}, QObject* parent = nullptr);
    AsyncRelayCommand(std::function<QCoro::Task<>()> body, std::function<bool()> canExecute = {},
                      QObject* parent = nullptr);
    // The general form: the body sees the parameter too; cancellable says whether it uses the token.
    AsyncRelayCommand(Body body, Test canExecute, bool cancellable, QObject* parent = nullptr);

    bool CanExecute(const QVariant& parameter = {}) const override;
    void Execute(const QVariant& parameter = {}) override;
    QCoro::Task<> ExecuteAsync(QVariant parameter = {});

    bool IsRunning() const { return m_running; }
    bool CanBeCanceled() const { return m_cancellable && m_running; }
    bool IsCancellationRequested() const;

    // Asks the running body to stop (through its token); nothing when nothing runs.
    void Cancel();
    // Made on first use and kept: executes Cancel(), can execute while a cancellable run is going
    // and not yet asked to stop.
    Command* CancelCommand();

private:
    void SetRunning(bool running);
    void NotifyAll();

    Body m_body;
    Test m_canExecute;
    bool m_cancellable;
    bool m_running = false;
    std::shared_ptr<std::stop_source> m_source;
    RelayCommand* m_cancelCommand = nullptr;
};

} // namespace Tessary::Platform::Mvvm
