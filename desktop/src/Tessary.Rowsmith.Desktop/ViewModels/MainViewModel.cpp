/*
 * Keeps the list of saved comparisons, the selected entry and the one open comparison in step with
 * the store. A new selection leads from SetSelected through OnSelectionChanged to SetCurrent,
 * which opens a comparison, starts its compare and closes the one it replaces. Saving goes through
 * Guard, then the list is rebuilt from the store and the saved entry is selected again. A running
 * sync holds its comparison open, so the open comparison can differ from the selected entry until
 * that sync ends. Commands are told to check themselves again whenever the selection, the open
 * comparison or its sync state changes.
 */
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonItemViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowsmithActions.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "assistant/SchemaObjects.h"
#include "platform/core/Exceptions.h"
#include "platform/core/OrdinalText.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/RelayCommand.h"
#include "platform/mvvm/UiThread.h"
#include "shell/Assistant/ViewModels/AssistantViewModel.h"
#include "shell/Errors/ErrorText.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "sql-access/SqlBackup.h"

#include <QPointer>

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Services::ComparisonStore;
using Services::SavedComparison;

MainViewModel::MainViewModel(Services::RowsmithServices& services, QObject* parent)
    : ViewModelBase(parent), m_services(services)
{
    // The assistant gets a callback rather than a finished context, so each call describes the
    // comparison that is open at that time.
    m_assistant = new Tessary::Desktop::ViewModels::AssistantViewModel(
        services.Assistant(), [this] { return AssistantContext(); }, {}, RowsmithActions::Create(*this, services), this);
    // A settings change can affect the sign-in, so the account is refreshed again. StartAsync
    // cancels a refresh that is still running, so a burst of changes needs no delay here.
    connect(&services.Settings(), &Tessary::Desktop::Settings::SettingsStore::Changed, this,
            [this] { Platform::Mvvm::Ui::Fire(StartAsync()); });
    LoadList();
    if (const std::optional<QString>& damaged = services.Comparisons().Damaged())
        SetMessage(QStringLiteral("The list of comparisons could not be read, so it starts empty. Its old content is in ") +
                   *damaged + u'.');
}

// Closes the comparison directly instead of through SetCurrent(nullptr), so no property or command
// notifications go out while this object is being destroyed.
MainViewModel::~MainViewModel()
{
    if (m_current)
        m_current->Close();
}

Tessary::Desktop::ViewModels::AccountViewModel& MainViewModel::Account() const
{
    return m_services.Account();
}

// One side is enough: a source using Windows sign-in with a target using a SQL login gives true.
// It reads the selected entry, not the open comparison, so SetSelected is what announces its
// changes.
bool MainViewModel::IsSqlLogin() const
{
    if (!m_selected)
        return false;
    const SavedComparison& c = m_selected->Comparison();
    return c.Source.SignIn == Sql::SqlSignIn::SqlLogin || c.Target.SignIn == Sql::SqlSignIn::SqlLogin;
}

bool MainViewModel::IsSyncing() const
{
    return m_current && m_current->IsSyncing();
}

QCoro::Task<> MainViewModel::StartAsync()
{
    // Quick settings changes start refreshes that may answer out of order: only the latest counts.
    if (m_start)
        m_start->request_stop();
    // The coroutine holds its own reference to the stop source. When a later start replaces
    // m_start, this run can still see that it was told to stop.
    auto start = std::make_shared<std::stop_source>();
    m_start = start;
    // Taken before the await so that nothing after it needs this object, which may be gone by
    // then. The guarded pointer covers the account itself.
    Tessary::Desktop::ViewModels::AccountViewModel* account = &m_services.Account();
    QPointer<Tessary::Desktop::ViewModels::AccountViewModel> alive(account);
    try {
        co_await account->RefreshAsync(start->get_token());
    } catch (const std::exception& e) {
        const QString text = Tessary::Desktop::Errors::ErrorText::Short(e);
        // A refresh that was replaced stays silent; otherwise its late error would cover the
        // result of the newer one.
        if (alive && !start->stop_requested())
            account->SetError(text);
    }
}

// Rebuilds the entries from the store and carries the selection over by comparing content, since
// the old entry objects are replaced by new ones.
void MainViewModel::LoadList()
{
    // A copy, because the entry it comes from is about to leave the list.
    const std::optional<SavedComparison> noted =
        m_selected ? std::optional<SavedComparison>(m_selected->Comparison()) : std::nullopt;
    const QList<ComparisonItemViewModel*> old = m_comparisons.Items();
    QList<ComparisonItemViewModel*> entries;
    for (const SavedComparison& comparison : m_services.Comparisons().Comparisons())
        entries.append(new ComparisonItemViewModel(comparison, this));
    m_comparisons.ReplaceAll(entries);
    SetProperty(m_isEmpty, entries.isEmpty(), "IsEmpty");
    ComparisonItemViewModel* match = nullptr;
    if (noted)
        for (ComparisonItemViewModel* entry : entries)
            if (ComparisonStore::Same(entry->Comparison(), *noted)) {
                match = entry;
                break;
            }
    // The match is a new object even when its comparison is unchanged, so SetSelected does run.
    // OnSelectionChanged then finds that comparison already open and keeps it, with no second
    // compare. Without a match the selection becomes null.
    SetSelected(match);
    // Views and the old selection may still hold the old entries until the loop comes round.
    for (ComparisonItemViewModel* entry : old)
        entry->deleteLater();
}

// Reloads first, so that a comparison saved a moment ago has an entry to select. If the store
// holds none that matches, nothing stays selected.
void MainViewModel::Show(const SavedComparison& comparison)
{
    LoadList();
    for (ComparisonItemViewModel* entry : m_comparisons)
        if (ComparisonStore::Same(entry->Comparison(), comparison)) {
            SetSelected(entry);
            return;
        }
    SetSelected(nullptr);
}

// OnSelectionChanged runs before the change is announced, so a listener to Selected already finds
// Current brought up to date. An unchanged pointer returns early and raises nothing.
void MainViewModel::SetSelected(ComparisonItemViewModel* value)
{
    if (m_selected == value)
        return;
    OnPropertyChanging("Selected");
    OnPropertyChanging("IsSqlLogin");
    m_selected = value;
    OnSelectionChanged();
    OnPropertyChanged("Selected");
    OnPropertyChanged("IsSqlLogin");
    for (Platform::Mvvm::Command* command :
         {static_cast<Platform::Mvvm::Command*>(RemoveCommand()), static_cast<Platform::Mvvm::Command*>(EditComparisonCommand()),
          SwapCommand(), static_cast<Platform::Mvvm::Command*>(SaveProjectCommand()), ForgetPasswordsCommand()})
        command->NotifyCanExecuteChanged();
}

// Decides what the new selection means for the open comparison: keep it, close it or open another.
void MainViewModel::OnSelectionChanged()
{
    if (m_selected && m_current && ComparisonStore::Same(m_current->Saved(), m_selected->Comparison()))
        return;
    // A running sync keeps its comparison open: closing it would let it run on unwatched.
    if (IsSyncing())
        return;
    if (!m_selected) {
        SetCurrent(nullptr);
        return;
    }
    // The store's copy is preferred to the one held by the entry, so the comparison opens with
    // what was last saved.
    auto* opened = new ComparisonViewModel(m_services, Latest(m_selected->Comparison()), this);
    SetCurrent(opened);
    opened->CompareCommand()->Execute();
}

// The order matters: drop the old connections, make the new ones, swap the pointer, announce the
// change, and close the old comparison last.
void MainViewModel::SetCurrent(ComparisonViewModel* value)
{
    if (m_current == value)
        return;
    ComparisonViewModel* old = m_current;
    // The old comparison can live on for a while after Close. Without this its later signals would
    // still be passed on as if they came from the current one.
    for (const QMetaObject::Connection& c : m_currentConnections)
        disconnect(c);
    m_currentConnections.clear();
    if (value) {
        for (Platform::Mvvm::Command* command : {value->ShowScriptCommand(), value->SaveScriptCommand(), value->SyncCommand()})
            m_currentConnections.append(
                connect(command, &Platform::Mvvm::Command::CanExecuteChanged, this, &MainViewModel::NotifyForwarding));
        // IsSyncing is forwarded from the open comparison, so its change has to be raised again
        // under this object's name for bindings here to notice.
        m_currentConnections.append(connect(value, &ViewModelBase::PropertyChanged, this, [this](std::string_view name) {
            if (name != "IsSyncing")
                return;
            OnPropertyChanged("IsSyncing");
            NotifySyncLocked();
        }));
    }
    // Must be read before m_current changes, because IsSyncing asks the comparison that m_current
    // points to.
    const bool wasSyncing = IsSyncing();
    OnPropertyChanging("Current");
    OnPropertyChanging("IsSyncing");
    m_current = value;
    NotifyForwarding();
    OnPropertyChanged("Current");
    OnPropertyChanged("IsSyncing");
    RefreshCurrentCommand()->NotifyCanExecuteChanged();
    // The list commands depend on the sync state alone here, so they are notified only if the swap
    // changed it.
    if (wasSyncing != IsSyncing())
        NotifySyncLocked();
    // The replaced comparison cancels its compare, opens nothing more and goes once idle.
    if (old)
        old->Close();
}

// These commands act on the open comparison, so they are checked again when it is replaced or when
// its own commands change.
void MainViewModel::NotifyForwarding()
{
    for (Platform::Mvvm::Command* command : {ShowScriptCommand(), SaveScriptCommand(), SyncCommand()})
        command->NotifyCanExecuteChanged();
}

// These commands would change or replace the comparison being synced, so they are checked again
// when a sync starts or ends.
void MainViewModel::NotifySyncLocked()
{
    for (Platform::Mvvm::Command* command : {static_cast<Platform::Mvvm::Command*>(NewComparisonCommand()),
                                             static_cast<Platform::Mvvm::Command*>(EditComparisonCommand()),
                                             static_cast<Platform::Mvvm::Command*>(OpenProjectCommand()),
                                             static_cast<Platform::Mvvm::Command*>(RemoveCommand()), SwapCommand()})
        command->NotifyCanExecuteChanged();
}

// Looks up the stored version of a comparison; the first one that Same accepts wins, and nullopt
// means the store no longer has it.
std::optional<SavedComparison> MainViewModel::Stored(const SavedComparison& comparison) const
{
    for (const SavedComparison& stored : m_services.Comparisons().Comparisons())
        if (ComparisonStore::Same(stored, comparison))
            return stored;
    return std::nullopt;
}

SavedComparison MainViewModel::Latest(const SavedComparison& comparison) const
{
    return Stored(comparison).value_or(comparison);
}

// Only I/O and access failures are turned into Error. Other exceptions pass through to the caller.
bool MainViewModel::Guard(const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const Platform::Core::IOException& e) {
        SetError(QStringLiteral("Could not save the list of comparisons: ") + Tessary::Desktop::Errors::ErrorText::Short(e));
    } catch (const Platform::Core::UnauthorizedAccessException& e) {
        SetError(QStringLiteral("Could not save the list of comparisons: ") + Tessary::Desktop::Errors::ErrorText::Short(e));
    }
    return false;
}

// Saves a new comparison, or replaces the old one when it is given, and then opens the result.
// After a failed write the list and the selection stay as they were, with the reason in Error.
void MainViewModel::SaveAndShow(const SavedComparison& comparison, const std::optional<SavedComparison>& old)
{
    SetError(std::nullopt);
    SetMessage(std::nullopt);
    // One write, so a failure cannot leave the old entry removed and the new one unsaved.
    if (!Guard([&] { old ? m_services.Comparisons().Replace(*old, comparison) : m_services.Comparisons().Save(comparison); }))
        return;
    // Clearing the selection closes the open comparison unless it is syncing. Otherwise an edit
    // that Same treats as equal would leave the earlier version open, because OnSelectionChanged
    // would keep it.
    SetSelected(nullptr);
    Show(comparison);
}

// With no comparison open, only the tool and the user are filled in. Server and Database describe
// the source side, while the target is given as one text such as "Sales on db01".
Assistant::AssistantContext MainViewModel::AssistantContext() const
{
    const QString tool = QStringLiteral("Tessary Rowsmith");
    const std::optional<QString> user = m_services.Account().UserName();
    if (!m_current)
        return Assistant::AssistantContext{.Tool = tool, .SignedInAs = user};
    const SavedComparison& saved = m_current->Saved();
    const QStringView suffix(Sql::AzureSqlDnsSuffix);
    // Only the source server decides the platform named here. Host names ignore case, so the
    // suffix is compared the same way.
    const bool azure = saved.Source.Server.size() >= suffix.size() &&
                       Platform::Core::OrdinalText::EqualsIgnoreCase(QStringView(saved.Source.Server).right(suffix.size()), suffix);
    const TableResultViewModel* table = m_current->SelectedTable();
    const std::optional<QString> selection = table ? std::optional<QString>(table->Name()) : std::nullopt;
    std::optional<QString> objects;
    // The schema text needs both a finished match and a selected table, since it is built around
    // that table. Otherwise Objects stays empty.
    if (m_current->Match() && selection)
        objects = Assistant::SchemaObjects::Describe(m_current->Match()->SourceSchema, selection, 32768);
    return Assistant::AssistantContext{
        .Tool = tool,
        .Platform = azure ? QStringLiteral("Azure SQL") : QStringLiteral("SQL Server"),
        .Dialect = QStringLiteral("T-SQL"),
        .SignedInAs = user,
        .Server = saved.Source.Server,
        .Database = saved.Source.Database,
        .Target = saved.Target.Database + QStringLiteral(" on ") + saved.Target.Server,
        .Selection = selection,
        .Objects = objects,
        .Differences = RowsmithActions::Differences(*m_current),
    };
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
