#include "shell/Assistant/ViewModels/AssistantViewModel.h"

#include "assistant/AssistantService.h"
#include "platform/core/Exception.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/RelayCommand.h"
#include "shell/Assistant/ViewModels/AssistantFailureText.h"
#include "shell/Assistant/ViewModels/AssistantMessageViewModel.h"

namespace Tessary::Desktop::ViewModels {

AssistantViewModel::AssistantViewModel(Assistant::AssistantService* service, ContextFunction context, CopyFunctionType copy,
                                       std::optional<Assistant::AssistantActions> actions, QObject* parent)
    : ViewModelBase(parent), m_service(service), m_context(std::move(context)), m_copy(std::move(copy)),
      m_actions(std::move(actions)), m_messages(new MessageList(this))
{
    // Clear's availability follows the messages as well as IsBusy.
    const auto clear = [this] { Notify(m_clearCommand); };
    connect(m_messages, &MessageList::Inserted, this, clear);
    connect(m_messages, &MessageList::Removed, this, clear);
    connect(m_messages, &MessageList::Reset, this, clear);
    Refresh();
}

void AssistantViewModel::SetCopyFunction(CopyFunctionType copy)
{
    // Functions have no equality: every set is a change.
    OnPropertyChanging("CopyFunction");
    m_copy = std::move(copy);
    OnPropertyChanged("CopyFunction");
}

void AssistantViewModel::Notify(Platform::Mvvm::Command* command)
{
    if (command)
        command->NotifyCanExecuteChanged();
}

void AssistantViewModel::SetInput(QString value)
{
    if (!SetProperty(m_input, std::move(value), "Input"))
        return;
    Notify(m_askCommand);
    Notify(m_sendCommand);
}

void AssistantViewModel::SetIsBusy(bool value)
{
    if (!SetProperty(m_isBusy, value, "IsBusy"))
        return;
    Notify(m_askCommand);
    Notify(m_sendCommand);
    Notify(m_clearCommand);
}

void AssistantViewModel::SetPending(AssistantMessageViewModel* value)
{
    if (SetProperty(m_pending, value, "Pending"))
        Notify(m_sendCommand);
}

void AssistantViewModel::Refresh()
{
    std::optional<Assistant::AssistantSettings> settings;
    bool hasKey = false;
    std::optional<QString> failure;
    try {
        if (m_service)
            settings = m_service->Settings().Load();
        hasKey = settings.has_value() && m_service->Secrets().Has(settings->Provider);
    } catch (const Platform::Core::Exception&) {
        // A settings file that cannot be read (a folder at its path, say) must not keep the
        // program from starting: the assistant is simply not set up, and the panel says why.
        settings.reset();
        failure = AssistantFailureText(std::current_exception());
    }
    SetProperty(m_isSetUp, hasKey, "IsSetUp");
    SetProperty(m_using, settings ? settings->ProviderName() + QStringLiteral(", ") + settings->Model : QString(), "Using");
    // Only the sentence this shows goes when the file reads again; an ask's failure stays.
    if (failure)
        SetError(failure);
    else if (m_refreshFailure && m_error == m_refreshFailure)
        SetError(std::nullopt);
    m_refreshFailure = failure;
}

bool AssistantViewModel::CanAsk() const
{
    return !m_isBusy && !m_input.trimmed().isEmpty();
}

bool AssistantViewModel::CanSend() const
{
    if (m_isBusy && !m_pending)
        return false;
    return !m_input.trimmed().isEmpty();
}

bool AssistantViewModel::CanClear() const
{
    return !m_isBusy && !m_messages->IsEmpty();
}

void AssistantViewModel::Send()
{
    if (m_pending) {
        // Typed text while an action waits is the user's instruction instead of the action.
        const QString text = m_input.trimmed();
        SetInput(QString());
        m_pending->Decide(false, text);
        return;
    }
    if (AskCommand()->CanExecute())
        AskCommand()->Execute();
}

void AssistantViewModel::Clear()
{
    const QList<AssistantMessageViewModel*> dropped = m_messages->Items();
    m_messages->Clear();
    for (AssistantMessageViewModel* message : dropped)
        message->deleteLater();
    SetError(std::nullopt);
    OnPropertyChanged("IsEmpty");
}

void AssistantViewModel::Undo(const QList<AssistantMessageViewModel*>& messages, const QString& question)
{
    for (AssistantMessageViewModel* message : messages) {
        m_messages->Remove(message);
        message->deleteLater();
    }
    SetPending(nullptr);
    OnPropertyChanged("IsEmpty");
    SetInput(question);
}

void AssistantViewModel::Copy(AssistantMessageViewModel* message)
{
    if (!message || !m_copy)
        return;
    const QString text = message->IsAction() ? message->Result().value_or(QString()) : message->Text();
    if (!text.isEmpty())
        m_copy(text);
}

void AssistantViewModel::CopyText(const QString& text)
{
    if (!text.isEmpty() && m_copy)
        m_copy(text);
}

Platform::Mvvm::AsyncRelayCommand* AssistantViewModel::AskCommand()
{
    if (!m_askCommand)
        m_askCommand = new Platform::Mvvm::AsyncRelayCommand(
            [this](Platform::Core::CancellationToken token) { return AskAsync(std::move(token)); },
            [this] { return CanAsk(); }, this);
    return m_askCommand;
}

Platform::Mvvm::Command* AssistantViewModel::AskCancelCommand()
{
    return AskCommand()->CancelCommand();
}

Platform::Mvvm::RelayCommand* AssistantViewModel::SendCommand()
{
    if (!m_sendCommand)
        m_sendCommand = new Platform::Mvvm::RelayCommand([this] { Send(); }, [this] { return CanSend(); }, this);
    return m_sendCommand;
}

Platform::Mvvm::RelayCommand* AssistantViewModel::ClearCommand()
{
    if (!m_clearCommand)
        m_clearCommand = new Platform::Mvvm::RelayCommand([this] { Clear(); }, [this] { return CanClear(); }, this);
    return m_clearCommand;
}

Platform::Mvvm::RelayCommand* AssistantViewModel::CopyCommand()
{
    if (!m_copyCommand)
        m_copyCommand = new Platform::Mvvm::RelayCommand(
            [this](const QVariant& parameter) {
                Copy(qobject_cast<AssistantMessageViewModel*>(parameter.value<QObject*>()));
            },
            Platform::Mvvm::RelayCommand::Test(), this);
    return m_copyCommand;
}

Platform::Mvvm::RelayCommand* AssistantViewModel::CopyTextCommand()
{
    if (!m_copyTextCommand)
        m_copyTextCommand = new Platform::Mvvm::RelayCommand(
            [this](const QVariant& parameter) { CopyText(parameter.toString()); }, Platform::Mvvm::RelayCommand::Test(),
            this);
    return m_copyTextCommand;
}

} // namespace Tessary::Desktop::ViewModels
