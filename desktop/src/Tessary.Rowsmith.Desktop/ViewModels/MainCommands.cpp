/*
 * Carries out the main view model's commands: making, editing, opening, saving, swapping and
 * removing comparisons, and passing script, sync and refresh requests to the current comparison.
 * Each command object is created at its first request, with the view model as parent, and the same
 * one is returned afterwards. Handlers that wait for a dialog or a background worker check through
 * a QPointer that the view model still exists before they use its members again. What they need
 * after the wait is copied beforehand, because the selection may change meanwhile.
 */
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/IRowsmithWindows.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/Services/SafeName.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonItemViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "engine/RowsmithProject.h"
#include "engine/RowsmithProjectException.h"
#include "platform/core/Exceptions.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/Background.h"
#include "platform/mvvm/RelayCommand.h"
#include "shell/Dialogs/IDialogService.h"
#include "sql-access/SqlPasswords.h"

#include <QFileInfo>
#include <QPointer>

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Platform::Core::CancellationToken;
using Platform::Mvvm::AsyncRelayCommand;
using Platform::Mvvm::RelayCommand;
using Services::ComparisonStore;
using Services::SavedComparison;

namespace {

// The failures of reading or writing a project file, whose message is shown as it stands; others
// pass through. Runs on the worker, so the coroutine itself catches nothing.
template <class Work>
std::optional<QString> ProjectFailure(Work work)
{
    // A null result means the work finished, so callers test the returned text instead of
    // catching.
    try {
        work();
        return std::nullopt;
    } catch (const RowsmithProjectException& e) {
        return e.Message();
    } catch (const Platform::Core::IOException& e) {
        return e.Message();
    } catch (const Platform::Core::UnauthorizedAccessException& e) {
        return e.Message();
    }
}

} // namespace

Platform::Mvvm::Command* MainViewModel::ToggleAssistantCommand()
{
    if (!m_toggleAssistant)
        m_toggleAssistant = new RelayCommand([this] { SetShowAssistant(!m_showAssistant); }, {}, this);
    return m_toggleAssistant;
}

AsyncRelayCommand* MainViewModel::NewComparisonCommand()
{
    // The explicit std::function type selects the form whose work takes no cancellation token;
    // opening and saving a project pass a lambda that does take one.
    if (!m_newComparison)
        m_newComparison = new AsyncRelayCommand(std::function<QCoro::Task<>()>([this] { return NewComparisonAsync(); }),
                                                [this] { return SyncIdle(); }, this);
    return m_newComparison;
}

AsyncRelayCommand* MainViewModel::EditComparisonCommand()
{
    if (!m_editComparison)
        m_editComparison = new AsyncRelayCommand(std::function<QCoro::Task<>()>([this] { return EditComparisonAsync(); }),
                                                 [this] { return m_selected && SyncIdle(); }, this);
    return m_editComparison;
}

AsyncRelayCommand* MainViewModel::OpenProjectCommand()
{
    if (!m_openProject)
        m_openProject = new AsyncRelayCommand([this](CancellationToken t) { return OpenProjectAsync(std::move(t)); },
                                              [this] { return SyncIdle(); }, this);
    return m_openProject;
}

AsyncRelayCommand* MainViewModel::SaveProjectCommand()
{
    // A selection is enough here, without SyncIdle: saving writes a project file and changes
    // neither the list nor the selection.
    if (!m_saveProject)
        m_saveProject = new AsyncRelayCommand([this](CancellationToken t) { return SaveProjectAsync(std::move(t)); },
                                              [this] { return m_selected != nullptr; }, this);
    return m_saveProject;
}

AsyncRelayCommand* MainViewModel::RemoveCommand()
{
    if (!m_remove)
        m_remove = new AsyncRelayCommand(std::function<QCoro::Task<>()>([this] { return RemoveAsync(); }),
                                         [this] { return m_selected && SyncIdle(); }, this);
    return m_remove;
}

Platform::Mvvm::Command* MainViewModel::SwapCommand()
{
    if (!m_swap)
        m_swap = new RelayCommand([this] { Swap(); }, [this] { return m_selected && SyncIdle(); }, this);
    return m_swap;
}

Platform::Mvvm::Command* MainViewModel::ForgetPasswordsCommand()
{
    if (!m_forgetPasswords)
        m_forgetPasswords = new RelayCommand([this] { ForgetPasswords(); }, [this] { return IsSqlLogin(); }, this);
    return m_forgetPasswords;
}

AsyncRelayCommand* MainViewModel::ShowScriptCommand()
{
    // Condition and work both go to the current comparison's own command, so this one can run just
    // when that one can, and never without a current comparison.
    if (!m_showScript)
        m_showScript = new AsyncRelayCommand(
            std::function<QCoro::Task<>()>([this] { return ForwardAsync(&ComparisonViewModel::ShowScriptCommand); }),
            [this] { return m_current && m_current->ShowScriptCommand()->CanExecute(); }, this);
    return m_showScript;
}

AsyncRelayCommand* MainViewModel::SaveScriptCommand()
{
    if (!m_saveScript)
        m_saveScript = new AsyncRelayCommand(
            std::function<QCoro::Task<>()>([this] { return ForwardAsync(&ComparisonViewModel::SaveScriptCommand); }),
            [this] { return m_current && m_current->SaveScriptCommand()->CanExecute(); }, this);
    return m_saveScript;
}

AsyncRelayCommand* MainViewModel::SyncCommand()
{
    if (!m_sync)
        m_sync = new AsyncRelayCommand(
            std::function<QCoro::Task<>()>([this] { return ForwardAsync(&ComparisonViewModel::SyncCommand); }),
            [this] { return m_current && m_current->SyncCommand()->CanExecute(); }, this);
    return m_sync;
}

AsyncRelayCommand* MainViewModel::RefreshCurrentCommand()
{
    // Stays enabled while the comparison is busy; RefreshCurrentAsync then returns without doing
    // anything.
    if (!m_refreshCurrent)
        m_refreshCurrent = new AsyncRelayCommand(std::function<QCoro::Task<>()>([this] { return RefreshCurrentAsync(); }),
                                                 [this] { return m_current != nullptr; }, this);
    return m_refreshCurrent;
}

QCoro::Task<> MainViewModel::NewComparisonAsync()
{
    QPointer<MainViewModel> self(this);
    auto* editor = new ComparisonSettingsViewModel(m_services, std::nullopt, nullptr, this);
    // The editor is a child of this view model and may be destroyed during the wait, so both are
    // tracked and checked before the result is read.
    QPointer<ComparisonSettingsViewModel> alive(editor);
    co_await m_services.Windows().ShowComparisonSettingsAsync(editor);
    if (!self || !alive)
        co_return;
    // The result is copied out first, because deleteLater frees the editor once control is back in
    // the event loop.
    std::optional<SavedComparison> result = editor->Result();
    editor->deleteLater();
    if (!result)
        co_return;
    // A pair already listed keeps the keys and filters chosen for it.
    if (const std::optional<SavedComparison> stored = Stored(*result)) {
        result->Keys = stored->Keys;
        result->Where = stored->Where;
    }
    // There is no earlier comparison to hand over here; editing passes the one it started from.
    SaveAndShow(*result, std::nullopt);
}

QCoro::Task<> MainViewModel::EditComparisonAsync()
{
    if (!m_selected)
        co_return;
    QPointer<MainViewModel> self(this);
    // Taken before the dialog opens and handed to SaveAndShow with the result, so the edit applies
    // to this comparison even if another is selected by the time the dialog closes.
    const SavedComparison latest = Latest(m_selected->Comparison());
    auto* editor = new ComparisonSettingsViewModel(m_services, latest, m_current ? m_current->Match() : nullptr, this);
    QPointer<ComparisonSettingsViewModel> alive(editor);
    co_await m_services.Windows().ShowComparisonSettingsAsync(editor);
    if (!self || !alive)
        co_return;
    const std::optional<SavedComparison> result = editor->Result();
    editor->deleteLater();
    if (result)
        SaveAndShow(*result, latest);
}

QCoro::Task<> MainViewModel::OpenProjectAsync(CancellationToken token)
{
    QPointer<MainViewModel> self(this);
    const std::optional<QString> path = co_await m_services.Windows().PickProjectAsync();
    if (!self || !path)
        co_return;
    std::optional<RowsmithProject> project;
    std::optional<QString> failure;
    // The path is copied, but project and failure are references into this coroutine's frame, so
    // the work has to be awaited and must not outlive it.
    auto load = [path = *path, &project, &failure](CancellationToken t) {
        // Despite its name, LoadAsync returns the project itself rather than a task, which is why
        // it is called on the worker.
        failure = ProjectFailure([&] { project = RowsmithProject::LoadAsync(path, t); });
    };
    co_await Platform::Mvvm::Background::Run(std::move(load), token);
    if (!self)
        co_return;
    if (failure) {
        SetError(failure);
        co_return;
    }
    const SavedComparison saved = SavedComparison::FromProject(*project);
    SetError(std::nullopt);
    SetMessage(std::nullopt);
    // If the store does not take the comparison, the selection and the view stay as they were.
    if (!Guard([&] { m_services.Comparisons().Save(saved); }))
        co_return;
    // The selected item still holds the comparison from before this save, perhaps with other keys
    // and filters, so it is deselected before the loaded one is shown.
    if (m_selected && ComparisonStore::Same(m_selected->Comparison(), saved))
        SetSelected(nullptr);
    Show(saved);
}

QCoro::Task<> MainViewModel::SaveProjectAsync(CancellationToken token)
{
    if (!m_selected)
        co_return;
    QPointer<MainViewModel> self(this);
    // This snapshot is what gets written, whatever is selected while the pickers are open.
    // Databases Shop and ShopTest give the proposal "Shop-to-ShopTest.rowsmith.json", which then
    // passes through SafeName.
    const SavedComparison latest = Latest(m_selected->Comparison());
    const QString proposed =
        Services::SafeName(latest.Source.Database + QStringLiteral("-to-") + latest.Target.Database + QStringLiteral(".rowsmith.json"));
    const std::optional<QString> picked = co_await m_services.Windows().PickSaveProjectAsync(proposed);
    if (!self || !picked)
        co_return;
    const QString path = RowsmithProject::WithSuffix(*picked);
    // A path the picker gave as it stands was confirmed there; the suffix may name another file.
    if (path != *picked && QFileInfo::exists(path)) {
        // Asked only when the suffix changed the path and a file exists there; declining ends the
        // command with nothing written.
        const bool replace = co_await m_services.Dialogs().ConfirmAsync(
            QStringLiteral("Replace ") + QFileInfo(path).fileName() + u'?',
            QStringLiteral("A project file with that name is already there. Replacing it loses what it held."));
        if (!self || !replace)
            co_return;
    }
    QString written;
    std::optional<QString> failure;
    auto save = [&path, &latest, &written, &failure](CancellationToken t) {
        failure = ProjectFailure([&] {
            // The success message names the path SaveAsync returns, not the one passed in.
            written = RowsmithProject::SaveAsync(path, latest.Source, latest.Target, latest.MatchOptions(), latest.Where, t);
        });
    };
    co_await Platform::Mvvm::Background::Run(std::move(save), token);
    if (!self)
        co_return;
    if (failure) {
        SetError(failure);
        co_return;
    }
    // An earlier error is cleared only after a successful save, so cancelling the picker leaves it
    // standing.
    SetError(std::nullopt);
    SetMessage(QStringLiteral("Saved the comparison to ") + written + u'.');
}

QCoro::Task<> MainViewModel::RemoveAsync()
{
    if (!m_selected)
        co_return;
    QPointer<MainViewModel> self(this);
    // A copy, so that the comparison named in the question is also the one removed, even if the
    // selection changes before the answer.
    const SavedComparison selected = m_selected->Comparison();
    const bool remove = co_await m_services.Dialogs().ConfirmAsync(
        QStringLiteral("Remove ") + selected.Name() + QStringLiteral(" from the list?"),
        QStringLiteral("Both databases stay as they are; only Tessary Rowsmith's list changes."));
    if (!self || !remove)
        co_return;
    // The list is reloaded only when the store accepted the removal.
    if (Guard([&] { m_services.Comparisons().Remove(selected); }))
        LoadList();
}

void MainViewModel::Swap()
{
    if (!m_selected)
        return;
    const SavedComparison latest = Latest(m_selected->Comparison());
    SavedComparison swapped = latest;
    // Only the two targets change places; keys and filters come along unchanged from the full copy
    // above.
    std::swap(swapped.Source, swapped.Target);
    // Replacing would list the same pair twice if the reverse already exists. With "Shop to Test"
    // selected and "Test to Shop" listed, the latter is shown with its own keys and filters, and
    // the store is left unchanged.
    if (const std::optional<SavedComparison> stored = Stored(swapped)) {
        SetMessage(stored->Name() + QStringLiteral(" is already in the list, so it is shown, and ") + latest.Name() +
                   QStringLiteral(" stays."));
        Show(*stored);
        return;
    }
    // The old comparison is passed along to say which entry gives way to the swapped one.
    if (Guard([&] { m_services.Comparisons().Replace(latest, swapped); }))
        Show(swapped);
}

void MainViewModel::ForgetPasswords()
{
    if (!m_selected)
        return;
    const SavedComparison& c = m_selected->Comparison();
    // Each side is judged separately, so a pair with one SQL login forgets just that password. The
    // user name is optional and is tested for presence before it is trimmed. Trimming serves only
    // the blank test; Forget receives server and user as they stand.
    for (const Sql::SqlTarget& side : {c.Source, c.Target})
        // A blank user has no key in the secret store, and the keeper refuses one.
        if (side.SignIn == Sql::SqlSignIn::SqlLogin && side.UserName && !side.UserName->trimmed().isEmpty() &&
            !side.Server.trimmed().isEmpty())
            m_services.Passwords().Forget(side.Server, *side.UserName);
}

// The member pointer says which of the comparison's command getters to call, so one coroutine
// serves showing a script, saving it and syncing.
QCoro::Task<> MainViewModel::ForwardAsync(AsyncRelayCommand* (ComparisonViewModel::*command)())
{
    if (!m_current)
        co_return;
    QPointer<ComparisonViewModel> current(m_current);
    co_await (current->*command)()->ExecuteAsync();
}

QCoro::Task<> MainViewModel::RefreshCurrentAsync()
{
    // A busy comparison is left to finish, so a repeated refresh does not start a second run over
    // it.
    if (!m_current || m_current->IsBusy())
        co_return;
    co_await m_current->CompareCommand()->ExecuteAsync();
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
