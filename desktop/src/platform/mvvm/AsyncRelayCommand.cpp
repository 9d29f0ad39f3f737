#include "platform/mvvm/AsyncRelayCommand.h"

#include "platform/mvvm/RelayCommand.h"
#include "platform/mvvm/UiThread.h"

#include <QPointer>

namespace Tessary::Platform::Mvvm {

AsyncRelayCommand::AsyncRelayCommand(std::function<QCoro::Task<>(Core::CancellationToken)> body,
                                     std::function<bool()> canExecute, QObject* parent)
    : AsyncRelayCommand(
          [body = std::move(body)](QVariant, Core::CancellationToken token) { return body(std::move(token)); },
          canExecute ? Test([canExecute](const QVariant&) { return canExecute(); }) : Test(), true, parent)
{
}

AsyncRelayCommand::AsyncRelayCommand(std::function<QCoro::Task<>()> body, std::function<bool()> canExecute,
                                     QObject* parent)
    : AsyncRelayCommand([body = std::move(body)](QVariant, Core::CancellationToken) { return body(); },
                        canExecute ? Test([canExecute](const QVariant&) { return canExecute(); }) : Test(),
                        false, parent)
{
}

AsyncRelayCommand::AsyncRelayCommand(Body body, Test canExecute, bool cancellable, QObject* parent)
    : Command(parent), m_body(std::move(body)), m_canExecute(std::move(canExecute)), m_cancellable(cancellable)
{
}

bool AsyncRelayCommand::CanExecute(const QVariant& parameter) const
{
    return !m_running && (!m_canExecute || m_canExecute(parameter));
}

void AsyncRelayCommand::Execute(const QVariant& parameter)
{
    if (!CanExecute(parameter))
        return;
    Ui::Fire(ExecuteAsync(parameter));
}

QCoro::Task<> AsyncRelayCommand::ExecuteAsync(QVariant parameter)
{
    if (m_running)
        co_return;
    QPointer<AsyncRelayCommand> self(this);
    // The body and its captures live in this frame, so the run survives the command.
    Body body = m_body;
    auto source = std::make_shared<std::stop_source>();
    m_source = source;
    SetRunning(true);
    std::exception_ptr failure;
    try {
        co_await body(std::move(parameter), source->get_token());
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->m_source.reset();
        self->SetRunning(false);
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool AsyncRelayCommand::IsCancellationRequested() const
{
    return m_source && m_source->stop_requested();
}

void AsyncRelayCommand::Cancel()
{
    if (!m_source || !m_cancellable || m_source->stop_requested())
        return;
    OnPropertyChanging("IsCancellationRequested");
    m_source->request_stop();
    OnPropertyChanged("IsCancellationRequested");
    if (m_cancelCommand)
        m_cancelCommand->NotifyCanExecuteChanged();
}

Command* AsyncRelayCommand::CancelCommand()
{
    if (!m_cancelCommand)
        m_cancelCommand = new RelayCommand([this] { Cancel(); },
                                           [this] { return CanBeCanceled() && !IsCancellationRequested(); }, this);
    return m_cancelCommand;
}

void AsyncRelayCommand::SetRunning(bool running)
{
    if (m_running == running)
        return;
    OnPropertyChanging("IsRunning");
    m_running = running;
    OnPropertyChanged("IsRunning");
    OnPropertyChanged("CanBeCanceled");
    NotifyAll();
}

void AsyncRelayCommand::NotifyAll()
{
    NotifyCanExecuteChanged();
    if (m_cancelCommand)
        m_cancelCommand->NotifyCanExecuteChanged();
}

} // namespace Tessary::Platform::Mvvm
