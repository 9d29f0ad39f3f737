#pragma once

#include "assistant/AssistantActions.h"
#include "assistant/AssistantContext.h"
#include "assistant/AssistantMessage.h"
#include "platform/core/Cancellation.h"
#include "platform/mvvm/ObservableList.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace Tessary::Assistant {
class AssistantService;
}

namespace Tessary::Platform::Mvvm {
class AsyncRelayCommand;
class Command;
class RelayCommand;
}

namespace Tessary::Desktop::ViewModels {

class AssistantMessageViewModel;

// The assistant's conversation. Made once by the main view model with the service (none until
// the assistant is set up at start-up), the function that describes what the user looks at, a
// copy function (none: the panel supplies the clipboard) and the actions offered to the model.
// It owns its messages: those it drops are deleted later.
class AssistantViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    using ContextFunction = std::function<Assistant::AssistantContext()>;
    using CopyFunctionType = std::function<bool(const QString&)>;
    using MessageList = Platform::Mvvm::ObservableList<AssistantMessageViewModel*>;

    AssistantViewModel(Assistant::AssistantService* service, ContextFunction context, CopyFunctionType copy,
                       std::optional<Assistant::AssistantActions> actions, QObject* parent = nullptr);

    Assistant::AssistantService* Service() const { return m_service; }
    const ContextFunction& Context() const { return m_context; }
    const std::optional<Assistant::AssistantActions>& Actions() const { return m_actions; }
    const CopyFunctionType& CopyFunction() const { return m_copy; }
    void SetCopyFunction(CopyFunctionType copy);

    MessageList* Messages() const { return m_messages; }
    const QString& Input() const { return m_input; }
    void SetInput(QString value);
    bool IsBusy() const { return m_isBusy; }
    void SetIsBusy(bool value);
    AssistantMessageViewModel* Pending() const { return m_pending; }
    void SetPending(AssistantMessageViewModel* value);
    const std::optional<QString>& Error() const { return m_error; }
    void SetError(std::optional<QString> value) { SetProperty(m_error, std::move(value), "Error"); }
    bool IsSetUp() const { return m_isSetUp; }
    const QString& Using() const { return m_using; }
    bool IsEmpty() const { return m_messages->IsEmpty(); }

    Platform::Mvvm::AsyncRelayCommand* AskCommand();
    Platform::Mvvm::Command* AskCancelCommand();
    Platform::Mvvm::RelayCommand* SendCommand();
    Platform::Mvvm::RelayCommand* ClearCommand();
    // Parameter: the AssistantMessageViewModel as a QObject*.
    Platform::Mvvm::RelayCommand* CopyCommand();
    // Parameter: the text.
    Platform::Mvvm::RelayCommand* CopyTextCommand();

    // Re-reads the stored settings and whether a key is saved for their provider. A settings file
    // that cannot be read leaves the assistant not set up, with the failure's sentence in Error.
    void Refresh();
    QCoro::Task<> AskAsync(Platform::Core::CancellationToken cancellation);
    void Send();
    bool CanAsk() const;
    bool CanSend() const;
    bool CanClear() const;
    void Clear();
    void Copy(AssistantMessageViewModel* message);
    void CopyText(const QString& text);
    QCoro::Task<> RunAsync(AssistantMessageViewModel* message, Platform::Core::CancellationToken cancellation);
    QList<Assistant::AssistantMessage> History() const;
    // Takes the messages out of the conversation (and deletes them later) and puts the question back.
    void Undo(const QList<AssistantMessageViewModel*>& messages, const QString& question);

private:
    void Notify(Platform::Mvvm::Command* command);

    Assistant::AssistantService* m_service;
    ContextFunction m_context;
    CopyFunctionType m_copy;
    std::optional<Assistant::AssistantActions> m_actions;
    MessageList* m_messages;
    QString m_input;
    bool m_isBusy = false;
    AssistantMessageViewModel* m_pending = nullptr;
    std::optional<QString> m_error;
    std::optional<QString> m_refreshFailure;
    bool m_isSetUp = false;
    QString m_using;
    Platform::Mvvm::AsyncRelayCommand* m_askCommand = nullptr;
    Platform::Mvvm::RelayCommand* m_sendCommand = nullptr;
    Platform::Mvvm::RelayCommand* m_clearCommand = nullptr;
    Platform::Mvvm::RelayCommand* m_copyCommand = nullptr;
    Platform::Mvvm::RelayCommand* m_copyTextCommand = nullptr;
};

} // namespace Tessary::Desktop::ViewModels
