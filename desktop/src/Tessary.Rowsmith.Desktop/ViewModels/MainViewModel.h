#pragma once

#include "Tessary.Rowsmith.Desktop/Services/SavedComparison.h"
#include "assistant/AssistantContext.h"
#include "platform/core/Cancellation.h"
#include "platform/mvvm/ObservableList.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <functional>
#include <memory>
#include <optional>

namespace Tessary::Platform::Mvvm {
class AsyncRelayCommand;
class Command;
class RelayCommand;
}
namespace Tessary::Desktop::ViewModels {
class AccountViewModel;
class AssistantViewModel;
}
namespace Tessary::Rowsmith::Desktop::Services {
class RowsmithServices;
}

namespace Tessary::Rowsmith::Desktop::ViewModels {

class ComparisonItemViewModel;
class ComparisonViewModel;

// The main window's view model: the saved comparisons, the selected entry and the open
// comparison, and the commands of the list and the menus. Every change to the list is written
// through the store at once. UI thread only.
class MainViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    explicit MainViewModel(Services::RowsmithServices& services, QObject* parent = nullptr);
    ~MainViewModel() override;

    Services::RowsmithServices& Services() const { return m_services; }
    Platform::Mvvm::ObservableList<ComparisonItemViewModel*>& Comparisons() { return m_comparisons; }
    Tessary::Desktop::ViewModels::AssistantViewModel* Assistant() const { return m_assistant; }
    Tessary::Desktop::ViewModels::AccountViewModel& Account() const;

    ComparisonItemViewModel* Selected() const { return m_selected; }
    // Opens the entry's comparison and compares it, unless it is the one already open.
    void SetSelected(ComparisonItemViewModel* value);
    ComparisonViewModel* Current() const { return m_current; }
    const std::optional<QString>& Error() const { return m_error; }
    const std::optional<QString>& Message() const { return m_message; }
    // The window tells its own outcomes here too (a refused close).
    void SetMessage(std::optional<QString> value) { SetProperty(m_message, std::move(value), "Message"); }
    bool IsEmpty() const { return m_isEmpty; }
    bool ShowAssistant() const { return m_showAssistant; }
    void SetShowAssistant(bool value) { SetProperty(m_showAssistant, value, "ShowAssistant"); }
    bool IsSqlLogin() const;
    bool IsSyncing() const;

    Platform::Mvvm::Command* ToggleAssistantCommand();
    Platform::Mvvm::AsyncRelayCommand* NewComparisonCommand();
    Platform::Mvvm::AsyncRelayCommand* EditComparisonCommand();
    Platform::Mvvm::AsyncRelayCommand* OpenProjectCommand();
    Platform::Mvvm::AsyncRelayCommand* SaveProjectCommand();
    Platform::Mvvm::AsyncRelayCommand* RemoveCommand();
    Platform::Mvvm::Command* SwapCommand();
    Platform::Mvvm::Command* ForgetPasswordsCommand();
    Platform::Mvvm::AsyncRelayCommand* ShowScriptCommand();
    Platform::Mvvm::AsyncRelayCommand* SaveScriptCommand();
    Platform::Mvvm::AsyncRelayCommand* SyncCommand();
    Platform::Mvvm::AsyncRelayCommand* RefreshCurrentCommand();

    // Refreshes the account shown; a failure lands in the account's Error. A later start cancels
    // an earlier one that has not finished.
    QCoro::Task<> StartAsync();
    // What the assistant is told the user is looking at, built afresh.
    Assistant::AssistantContext AssistantContext() const;

private:
    void SetError(std::optional<QString> value) { SetProperty(m_error, std::move(value), "Error"); }
    void LoadList();
    void Show(const Services::SavedComparison& comparison);
    void OnSelectionChanged();
    void SetCurrent(ComparisonViewModel* value);
    Services::SavedComparison Latest(const Services::SavedComparison& comparison) const;
    std::optional<Services::SavedComparison> Stored(const Services::SavedComparison& comparison) const;
    // Runs a write of the store; an I/O or access failure becomes Error and false.
    bool Guard(const std::function<void()>& write);
    void SaveAndShow(const Services::SavedComparison& comparison, const std::optional<Services::SavedComparison>& old);
    bool SyncIdle() const { return !IsSyncing(); }
    void NotifyForwarding();
    void NotifySyncLocked();

    QCoro::Task<> NewComparisonAsync();
    QCoro::Task<> EditComparisonAsync();
    QCoro::Task<> OpenProjectAsync(Platform::Core::CancellationToken token);
    QCoro::Task<> SaveProjectAsync(Platform::Core::CancellationToken token);
    QCoro::Task<> RemoveAsync();
    void Swap();
    void ForgetPasswords();
    QCoro::Task<> ForwardAsync(Platform::Mvvm::AsyncRelayCommand* (ComparisonViewModel::*command)());
    QCoro::Task<> RefreshCurrentAsync();

    Platform::Mvvm::ObservableList<ComparisonItemViewModel*> m_comparisons;
    Services::RowsmithServices& m_services;
    Tessary::Desktop::ViewModels::AssistantViewModel* m_assistant = nullptr;
    ComparisonItemViewModel* m_selected = nullptr;
    ComparisonViewModel* m_current = nullptr;
    QList<QMetaObject::Connection> m_currentConnections;
    std::optional<QString> m_error;
    std::optional<QString> m_message;
    bool m_isEmpty = true;
    bool m_showAssistant = false;
    std::shared_ptr<std::stop_source> m_start;

    Platform::Mvvm::RelayCommand* m_toggleAssistant = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_newComparison = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_editComparison = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_openProject = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_saveProject = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_remove = nullptr;
    Platform::Mvvm::RelayCommand* m_swap = nullptr;
    Platform::Mvvm::RelayCommand* m_forgetPasswords = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_showScript = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_saveScript = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_sync = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_refreshCurrent = nullptr;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
