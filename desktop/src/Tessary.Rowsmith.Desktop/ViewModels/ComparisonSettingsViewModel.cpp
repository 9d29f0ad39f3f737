// ComparisonSettingsViewModel: the sides, the commands and the pickers. Loading the table list
// lives in ComparisonSettingsLoad.cpp, the list and its ticks in ComparisonSettingsList.cpp,
// saving in ComparisonSettingsSave.cpp.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/IRowsmithWindows.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/PickDatabaseViewModel.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/UiThread.h"

#include <QPointer>

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Platform::Mvvm::AsyncRelayCommand;
using Services::ComparisonStore;
using Sql::SqlTarget;

namespace {

bool Joins(const DataMatch& match, const Services::SavedComparison& comparison)
{
    return ComparisonStore::Same(match.Source, comparison.Source) && ComparisonStore::Same(match.Target, comparison.Target);
}

} // namespace

ComparisonSettingsViewModel::ComparisonSettingsViewModel(Services::RowsmithServices& services,
                                                         std::optional<Services::SavedComparison> comparison,
                                                         MatchPtr match, QObject* parent)
    : ViewModelBase(parent), m_services(services), m_comparison(std::move(comparison))
{
    if (m_comparison) {
        if (match && Joins(*match, *m_comparison))
            m_known = std::move(match);
        m_source = m_comparison->Source;
        m_target = m_comparison->Target;
        m_compareNewTables = m_comparison->Include.isEmpty();
    }
}

ComparisonSettingsViewModel::~ComparisonSettingsViewModel()
{
    Close();
}

void ComparisonSettingsViewModel::SetSource(std::optional<SqlTarget> value)
{
    if (SetProperty(m_source, std::move(value), "Source"))
        NotifySide(true);
}

void ComparisonSettingsViewModel::SetTarget(std::optional<SqlTarget> value)
{
    if (SetProperty(m_target, std::move(value), "Target"))
        NotifySide(false);
}

void ComparisonSettingsViewModel::NotifySide(bool source)
{
    OnPropertyChanging(source ? "SourceName" : "TargetName");
    OnPropertyChanged(source ? "SourceName" : "TargetName");
    OnPropertyChanging(source ? "SourceDetail" : "TargetDetail");
    OnPropertyChanged(source ? "SourceDetail" : "TargetDetail");
    SwapCommand()->NotifyCanExecuteChanged();
    (source ? CopyToTargetCommand() : CopyToSourceCommand())->NotifyCanExecuteChanged();
}

QString ComparisonSettingsViewModel::Title() const
{
    return m_comparison ? QStringLiteral("Edit ") + m_comparison->Name() : QStringLiteral("New comparison");
}

QString ComparisonSettingsViewModel::SourceName() const
{
    return m_source ? m_source->Database : QStringLiteral("Choose the source");
}

QString ComparisonSettingsViewModel::SourceDetail() const
{
    return m_source ? Services::RowsmithServices::Describe(*m_source) : QStringLiteral("The database to copy rows from");
}

QString ComparisonSettingsViewModel::TargetName() const
{
    return m_target ? m_target->Database : QStringLiteral("Choose the target");
}

QString ComparisonSettingsViewModel::TargetDetail() const
{
    return m_target ? Services::RowsmithServices::Describe(*m_target)
                    : QStringLiteral("The database to change to match the source");
}

AsyncRelayCommand* ComparisonSettingsViewModel::ChooseSourceCommand()
{
    if (!m_chooseSource)
        m_chooseSource = new AsyncRelayCommand(
            std::function<QCoro::Task<>()>([this] { return PickSourceAsync(m_source ? m_source : m_target); }), {}, this);
    return m_chooseSource;
}

AsyncRelayCommand* ComparisonSettingsViewModel::ChooseTargetCommand()
{
    if (!m_chooseTarget)
        m_chooseTarget = new AsyncRelayCommand(
            std::function<QCoro::Task<>()>([this] { return PickTargetAsync(m_target ? m_target : m_source); }), {}, this);
    return m_chooseTarget;
}

// The copy and swap commands start the load and end: a load may be replaced by the next one at
// any time, so no command waits for it.
AsyncRelayCommand* ComparisonSettingsViewModel::CopyToTargetCommand()
{
    if (!m_copyToTarget)
        m_copyToTarget = new AsyncRelayCommand(
            std::function<QCoro::Task<>()>([this]() -> QCoro::Task<> {
                SetTarget(m_source);
                StartLoad(nullptr);
                co_return;
            }),
            [this] { return m_source.has_value(); }, this);
    return m_copyToTarget;
}

AsyncRelayCommand* ComparisonSettingsViewModel::CopyToSourceCommand()
{
    if (!m_copyToSource)
        m_copyToSource = new AsyncRelayCommand(
            std::function<QCoro::Task<>()>([this]() -> QCoro::Task<> {
                SetSource(m_target);
                StartLoad(nullptr);
                co_return;
            }),
            [this] { return m_target.has_value(); }, this);
    return m_copyToSource;
}

AsyncRelayCommand* ComparisonSettingsViewModel::SwapCommand()
{
    if (!m_swap)
        m_swap = new AsyncRelayCommand(
            std::function<QCoro::Task<>()>([this]() -> QCoro::Task<> {
                const std::optional<SqlTarget> source = m_source;
                SetSource(m_target);
                SetTarget(source);
                MatchPtr swapped;
                if (m_latest) {
                    auto copy = std::make_shared<DataMatch>(*m_latest);
                    std::swap(copy->Source, copy->Target);
                    std::swap(copy->SourceSchema, copy->TargetSchema);
                    swapped = std::move(copy);
                }
                StartLoad(std::move(swapped));
                co_return;
            }),
            [this] { return m_source.has_value() && m_target.has_value(); }, this);
    return m_swap;
}

QCoro::Task<> ComparisonSettingsViewModel::StartAsync()
{
    if (m_source && m_target)
        co_await LoadTablesAsync(m_known);
}

QCoro::Task<> ComparisonSettingsViewModel::PickSourceAsync(std::optional<SqlTarget> start)
{
    return PickAsync(true, std::move(start));
}

QCoro::Task<> ComparisonSettingsViewModel::PickTargetAsync(std::optional<SqlTarget> start)
{
    return PickAsync(false, std::move(start));
}

QCoro::Task<> ComparisonSettingsViewModel::PickAsync(bool source, std::optional<SqlTarget> start)
{
    const QString heading =
        source ? QStringLiteral("Source: the database to copy rows from")
               : QStringLiteral("Target: the database to change to match ") +
                     (m_source ? m_source->Database : QStringLiteral("the source"));
    QPointer<PickDatabaseViewModel> picker = new PickDatabaseViewModel(m_services, heading, std::move(start));
    QPointer<ComparisonSettingsViewModel> self(this);
    Services::IRowsmithWindows& windows = m_services.Windows();
    co_await windows.ShowPickDatabaseAsync(picker.data());
    if (!picker)
        co_return;
    const std::optional<SqlTarget> chosen = picker->Result();
    // Its cancelled work may still be finishing; it guards itself and goes once idle.
    picker->deleteLater();
    if (!self || !chosen)
        co_return;
    if (source)
        SetSource(chosen);
    else
        SetTarget(chosen);
    StartLoad(nullptr);
}

void ComparisonSettingsViewModel::StartLoad(MatchPtr known)
{
    Platform::Mvvm::Ui::Fire(LoadTablesAsync(std::move(known)));
}

void ComparisonSettingsViewModel::Close()
{
    if (m_load)
        m_load->request_stop();
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
