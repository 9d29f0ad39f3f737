#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/SkipViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/RelayCommand.h"

#include <algorithm>

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Platform::Core::CancellationToken;
using Platform::Mvvm::AsyncRelayCommand;

ComparisonViewModel::ComparisonViewModel(Services::RowsmithServices& services, Services::SavedComparison saved,
                                         QObject* parent)
    : ViewModelBase(parent), m_services(services), m_saved(std::move(saved))
{
}

ComparisonViewModel::~ComparisonViewModel() = default;

void ComparisonViewModel::SetSelectedTable(TableResultViewModel* value)
{
    if (m_selectedTable == value)
        return;
    OnPropertyChanging("SelectedTable");
    OnPropertyChanging("ShowsPickHint");
    m_selectedTable = value;
    OnPropertyChanged("SelectedTable");
    OnPropertyChanged("ShowsPickHint");
}

void ComparisonViewModel::SetScriptPath(std::optional<QString> value)
{
    if (SetProperty(m_scriptPath, std::move(value), "ScriptPath"))
        OpenScriptCommand()->NotifyCanExecuteChanged();
}

QString ComparisonViewModel::SourceDatabase() const
{
    return m_saved.Source.Database;
}

QString ComparisonViewModel::TargetDatabase() const
{
    return m_saved.Target.Database;
}

QString ComparisonViewModel::SourceDetail() const
{
    return Services::RowsmithServices::Describe(m_saved.Source);
}

QString ComparisonViewModel::TargetDetail() const
{
    return Services::RowsmithServices::Describe(m_saved.Target);
}

std::optional<QString> ComparisonViewModel::ScopeText(const Services::SavedComparison& saved)
{
    QStringList parts;
    if (!saved.Include.isEmpty())
        parts.append(QStringLiteral("Only tables like ") + saved.Include.join(QStringLiteral(", ")) + u'.');
    if (!saved.Exclude.isEmpty())
        parts.append(QStringLiteral("Leaving out ") + saved.Exclude.join(QStringLiteral(", ")) + u'.');
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u' ');
}

bool ComparisonViewModel::ShowsPickHint() const
{
    return !m_tables.IsEmpty() && !m_selectedTable;
}

bool ComparisonViewModel::CanTickAll() const
{
    return std::any_of(m_tables.begin(), m_tables.end(), [](const TableResultViewModel* r) { return r->CanSync(); });
}

TickValue ComparisonViewModel::AllTicked() const
{
    QList<bool> ticks;
    for (const TableResultViewModel* result : m_tables)
        if (result->CanSync())
            ticks.append(result->IsChecked());
    return TickState(ticks);
}

void ComparisonViewModel::SetAllTicked(TickValue value)
{
    const bool tick = TickToApply(AllTicked(), value);
    for (TableResultViewModel* result : m_tables)
        if (result->CanSync())
            result->SetIsChecked(tick);
    OnPropertyChanged("AllTicked");
}

bool ComparisonViewModel::CanWrite() const
{
    return !m_isBusy && m_match
        && std::any_of(m_tables.begin(), m_tables.end(), [](const TableResultViewModel* r) { return r->IsChecked(); });
}

QStringList ComparisonViewModel::Ticked() const
{
    QStringList names;
    for (const TableResultViewModel* result : m_tables)
        if (result->IsChecked())
            names.append(result->Name());
    return names;
}

AsyncRelayCommand* ComparisonViewModel::CompareCommand()
{
    if (!m_compareCommand)
        m_compareCommand = new AsyncRelayCommand([this](CancellationToken token) { return CompareAsync(std::move(token)); },
                                                 {}, this);
    return m_compareCommand;
}

Platform::Mvvm::Command* ComparisonViewModel::CompareCancelCommand()
{
    if (!m_cancelCommand) {
        const QList<AsyncRelayCommand*> commands = CancellableCommands();
        m_cancelCommand = new Platform::Mvvm::RelayCommand([this] { CancelRuns(); },
                                                           [commands] {
                                                               return std::any_of(commands.begin(), commands.end(),
                                                                                  [](AsyncRelayCommand* c) {
                                                                                      return c->CancelCommand()->CanExecute();
                                                                                  });
                                                           },
                                                           this);
        for (AsyncRelayCommand* command : commands)
            connect(command->CancelCommand(), &Platform::Mvvm::Command::CanExecuteChanged, m_cancelCommand,
                    [cancel = m_cancelCommand] { cancel->NotifyCanExecuteChanged(); });
    }
    return m_cancelCommand;
}

QList<AsyncRelayCommand*> ComparisonViewModel::CancellableCommands()
{
    return {CompareCommand(), ShowScriptCommand(), SaveScriptCommand(), SyncCommand()};
}

void ComparisonViewModel::CancelRuns()
{
    // A sync's runner decides what a cancel still stops: nothing once its commit was sent.
    for (AsyncRelayCommand* command : CancellableCommands())
        command->Cancel();
}

AsyncRelayCommand* ComparisonViewModel::ShowScriptCommand()
{
    if (!m_showScriptCommand)
        m_showScriptCommand = new AsyncRelayCommand(
            [this](CancellationToken token) { return ShowScriptAsync(std::move(token)); },
            [this] { return CanWrite(); }, this);
    return m_showScriptCommand;
}

AsyncRelayCommand* ComparisonViewModel::SaveScriptCommand()
{
    if (!m_saveScriptCommand)
        m_saveScriptCommand = new AsyncRelayCommand(
            [this](CancellationToken token) { return SaveScriptAsync(std::move(token)); },
            [this] { return CanWrite(); }, this);
    return m_saveScriptCommand;
}

AsyncRelayCommand* ComparisonViewModel::SyncCommand()
{
    if (!m_syncCommand)
        m_syncCommand = new AsyncRelayCommand([this](CancellationToken token) { return SyncAsync(std::move(token)); },
                                              [this] { return CanWrite(); }, this);
    return m_syncCommand;
}

AsyncRelayCommand* ComparisonViewModel::OpenScriptCommand()
{
    if (!m_openScriptCommand)
        m_openScriptCommand = new AsyncRelayCommand(std::function<QCoro::Task<>()>([this] { return OpenScriptAsync(); }),
                                                    [this] { return HasScript(); }, this);
    return m_openScriptCommand;
}

void ComparisonViewModel::NotifyWriteCommands()
{
    ShowScriptCommand()->NotifyCanExecuteChanged();
    SaveScriptCommand()->NotifyCanExecuteChanged();
    SyncCommand()->NotifyCanExecuteChanged();
}

void ComparisonViewModel::SetBusy(bool value)
{
    if (m_isBusy == value)
        return;
    OnPropertyChanging("IsBusy");
    m_isBusy = value;
    for (TableResultViewModel* result : m_tables) {
        result->ChooseKeyCommand()->NotifyCanExecuteChanged();
        result->ChooseFilterCommand()->NotifyCanExecuteChanged();
    }
    for (SkipViewModel* skip : m_skipped)
        skip->ChooseKeyCommand()->NotifyCanExecuteChanged();
    OnPropertyChanged("IsBusy");
    NotifyWriteCommands();
}

void ComparisonViewModel::SetText(std::optional<QString>& field, std::optional<QString> value, std::string_view name)
{
    SetProperty(field, std::move(value), name);
}

void ComparisonViewModel::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    CancelRuns();
    for (TableResultViewModel* result : m_tables)
        if (result->Grid())
            result->Grid()->Detach();
    DeleteWhenIdle();
}

void ComparisonViewModel::DeleteWhenIdle()
{
    // Later, never now: the caller of Close() or the end of a run may still be on this object.
    if (m_closed && m_working == 0)
        deleteLater();
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
