#pragma once

#include "Tessary.Rowsmith.Desktop/Services/SavedComparison.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/SyncOutcome.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TickState.h"
#include "engine/DataMatch.h"
#include "engine/RowState.h"
#include "engine/Sync/SyncOptions.h"
#include "engine/TableComparison.h"
#include "platform/core/Cancellation.h"
#include "platform/core/Clock.h"
#include "platform/core/OrderedMap.h"
#include "platform/core/OrdinalText.h"
#include "platform/mvvm/ObservableList.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace Tessary::Platform::Mvvm {
class AsyncRelayCommand;
class Command;
}

namespace Tessary::Rowsmith {
class RowsmithService;
struct ScriptPreview;
struct SyncSummary;
}

namespace Tessary::Rowsmith::Desktop::Services {
class RowsmithServices;
}

namespace Tessary::Rowsmith::Desktop::ViewModels {

class RowChoices;
class SkipViewModel;
class SyncChoicesViewModel;
class TableResultViewModel;
struct WriteOutcome;

// One open comparison: compares on demand, shows the results per table and keeps the user's ticks
// and row choices across compares. UI thread only; the database work runs on the thread pool.
// Made with new; the owner never deletes it: it calls Close() and drops it, and the object
// deletes itself (deleteLater) once its running work has ended.
class ComparisonViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    using MatchPtr = std::shared_ptr<const DataMatch>;

    ComparisonViewModel(Services::RowsmithServices& services, Services::SavedComparison saved, QObject* parent = nullptr);
    ~ComparisonViewModel() override;

    const Services::SavedComparison& Saved() const { return m_saved; }
    // The match of the last compare that succeeded, shared with the grids and their page reads.
    const MatchPtr& Match() const { return m_match; }
    const std::optional<Services::SavedComparison>& Compared() const { return m_compared; }
    Platform::Mvvm::ObservableList<TableResultViewModel*>& Tables() { return m_tables; }
    Platform::Mvvm::ObservableList<SkipViewModel*>& Skipped() { return m_skipped; }

    TableResultViewModel* SelectedTable() const { return m_selectedTable; }
    void SetSelectedTable(TableResultViewModel* value);
    const std::optional<QString>& Summary() const { return m_summary; }
    const std::optional<QString>& Progress() const { return m_progress; }
    const std::optional<QString>& Error() const { return m_error; }
    const std::optional<QString>& Message() const { return m_message; }
    bool NothingDiffers() const { return m_nothingDiffers; }
    bool HasSkipped() const { return m_hasSkipped; }
    bool IsBusy() const { return m_isBusy; }
    bool FireTriggers() const { return m_fireTriggers; }
    void SetFireTriggers(bool value) { SetProperty(m_fireTriggers, value, "FireTriggers"); }
    bool IsSyncing() const { return m_isSyncing; }
    void SetIsSyncing(bool value) { SetProperty(m_isSyncing, value, "IsSyncing"); }
    const std::optional<QString>& ScriptPath() const { return m_scriptPath; }
    void SetScriptPath(std::optional<QString> value);

    QString SourceDatabase() const;
    QString TargetDatabase() const;
    QString SourceDetail() const;
    QString TargetDetail() const;
    std::optional<QString> Scope() const { return ScopeText(m_saved); }
    bool ShowsPickHint() const;
    bool CanTickAll() const;
    TickValue AllTicked() const;
    void SetAllTicked(TickValue value);

    // Compare runs CompareAsync. The pane's Cancel: it stops whatever of this comparison runs,
    // the compare, a script run or a sync (a sync whose commit was sent runs to its outcome and
    // then skips its compare afterwards).
    Platform::Mvvm::AsyncRelayCommand* CompareCommand();
    Platform::Mvvm::Command* CompareCancelCommand();
    Platform::Mvvm::AsyncRelayCommand* ShowScriptCommand();
    Platform::Mvvm::AsyncRelayCommand* SaveScriptCommand();
    Platform::Mvvm::AsyncRelayCommand* SyncCommand();
    Platform::Mvvm::AsyncRelayCommand* OpenScriptCommand();

    QCoro::Task<> CompareAsync(Platform::Core::CancellationToken token);
    // One page of a table's rows on the thread pool; asks for no password.
    QCoro::Task<RowPage> ReadRowsAsync(Services::SavedComparison saved, MatchPtr match, QString table, QSet<RowState> states,
                                       int skip, int take, Platform::Core::CancellationToken token);

    static TickValue TickState(const QList<bool>& ticks) { return ViewModels::TickState(ticks); }
    static std::optional<QString> ScopeText(const Services::SavedComparison& saved);

    bool CanChoose() const { return !m_isBusy; }
    // Not busy, a match, a table ticked: what the script and sync operations need.
    bool CanWrite() const;
    bool HasScript() const { return m_scriptPath.has_value(); }
    // The names of the ticked table results, in list order.
    QStringList Ticked() const;

    QCoro::Task<> ChooseKeyAsync(QString table);
    QCoro::Task<> ChooseFilterAsync(QString table);
    QCoro::Task<> ShowScriptAsync(Platform::Core::CancellationToken token);
    QCoro::Task<> SaveScriptAsync(Platform::Core::CancellationToken token);
    QCoro::Task<> SyncAsync(Platform::Core::CancellationToken token);
    QCoro::Task<> OpenScriptAsync();
    QCoro::Task<> SaveAndCompareAsync(Services::SavedComparison changed);
    // Busy with the step text while the work runs; its failure becomes Error, a cancellation Message.
    QCoro::Task<> RunAsync(std::function<QCoro::Task<>()> work, QString step);
    QCoro::Task<> RunSyncAsync(SyncChoicesViewModel& choices, QStringList tables, Sql::SqlTarget target, MatchPtr match,
                               QDateTime time, Platform::Core::CancellationToken token);
    // Made on the UI thread for each script or sync run; progress reads "<verb> <table> (i of n)".
    Rowsmith::SyncOptions SyncOptions(const QString& verb);
    static QString ScriptNote(const ScriptPreview& preview);
    static QString Changes(const SyncSummary& summary);
    // Every character a file name can not hold here or elsewhere becomes "_".
    static QString SafeName(const QString& text);
    // How the last sync that was asked for ended; none before the first. A change is told as
    // "LastSync".
    const std::optional<SyncOutcome>& LastSync() const { return m_lastSync.Value(); }
    // Where "now" comes from for scripts and kept names; the system clock unless a test sets one.
    void UseClock(const Platform::Core::Clock& clock) { m_clock = &clock; }

    // The comparison was replaced or the program ends: whatever runs is cancelled (the compare,
    // the grids' page loads, script runs, a sync not yet committing), no window opens and no work
    // starts from now on; the object deletes itself once its running work has ended.
    void Close();
    bool IsClosed() const { return m_closed; }

    // Makes the given results the shown ones (the end of a compare that succeeded).
    void Show(MatchPtr match, const DataComparison& comparison, const Services::SavedComparison& saved);

private:
    template <class T>
    QCoro::Task<std::optional<T>> WithPasswordsAsync(const Services::SavedComparison& saved,
                                                      std::function<QCoro::Task<T>()> work);
    static void PostProgress(QPointer<ComparisonViewModel> self, quint64 run, QString text);
    void SetBusy(bool value);
    void SetText(std::optional<QString>& field, std::optional<QString> value, std::string_view name);
    void NotifyWriteCommands();
    // The commands whose runs the pane's Cancel and Close() stop.
    QList<Platform::Mvvm::AsyncRelayCommand*> CancellableCommands();
    void CancelRuns();
    void OnTickChanged(TableResultViewModel* result);
    RowChoices* ChoicesFor(const QString& table, const QString& signature);
    TableResultViewModel* MakeResult(const TableComparison& table, const MatchPtr& match, const Services::SavedComparison& saved);
    void DeleteWhenIdle();
    // Counts as running work for its life, so a closed comparison is deleted only after it.
    class Working {
    public:
        explicit Working(ComparisonViewModel* owner) : m_owner(owner) { ++owner->m_working; }
        ~Working()
        {
            if (m_owner) {
                --m_owner->m_working;
                m_owner->DeleteWhenIdle();
            }
        }
        Working(const Working&) = delete;
        Working& operator=(const Working&) = delete;

    private:
        QPointer<ComparisonViewModel> m_owner;
    };
    // The password wrapper around a job on the thread pool over a comparer for Saved.
    using Job = std::function<WriteOutcome(Rowsmith::RowsmithService&, Platform::Core::CancellationToken)>;
    QCoro::Task<std::optional<WriteOutcome>> WriteAsync(Job job, Platform::Core::CancellationToken token);

    Services::RowsmithServices& m_services;
    Services::SavedComparison m_saved;
    MatchPtr m_match;
    std::optional<Services::SavedComparison> m_compared;
    using ByName = Platform::Core::OrdinalText::IgnoreCaseHash;
    using SameName = Platform::Core::OrdinalText::IgnoreCaseEqual;
    Platform::Core::OrderedMap<QString, QString, ByName, SameName> m_keySignatures;
    Platform::Core::OrderedMap<QString, RowChoices*, ByName, SameName> m_choices;
    Platform::Core::OrderedMap<QString, bool, ByName, SameName> m_ticks;
    Platform::Mvvm::ObservableList<TableResultViewModel*> m_tables;
    Platform::Mvvm::ObservableList<SkipViewModel*> m_skipped;

    TableResultViewModel* m_selectedTable = nullptr;
    std::optional<QString> m_summary;
    std::optional<QString> m_progress;
    std::optional<QString> m_error;
    std::optional<QString> m_message;
    bool m_nothingDiffers = false;
    bool m_hasSkipped = false;
    bool m_isBusy = false;
    bool m_fireTriggers = false;
    bool m_isSyncing = false;
    std::optional<QString> m_scriptPath;
    bool m_closed = false;
    // Numbers each compare, so a late progress post of an older one changes nothing.
    quint64 m_run = 0;
    int m_working = 0;
    // Assigned like the outcome itself; each change notifies "LastSync".
    class NotifiedOutcome {
    public:
        explicit NotifiedOutcome(ComparisonViewModel* owner) : m_owner(owner) {}
        NotifiedOutcome(const NotifiedOutcome&) = delete;
        NotifiedOutcome& operator=(const NotifiedOutcome&) = delete;
        NotifiedOutcome& operator=(std::optional<SyncOutcome> value)
        {
            m_owner->SetProperty(m_value, std::move(value), "LastSync");
            return *this;
        }
        const std::optional<SyncOutcome>& Value() const { return m_value; }

    private:
        ComparisonViewModel* m_owner;
        std::optional<SyncOutcome> m_value;
    };
    NotifiedOutcome m_lastSync{this};
    const Platform::Core::Clock* m_clock = &Platform::Core::Clock::System();

    Platform::Mvvm::AsyncRelayCommand* m_compareCommand = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_showScriptCommand = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_saveScriptCommand = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_syncCommand = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_openScriptCommand = nullptr;
    Platform::Mvvm::Command* m_cancelCommand = nullptr;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
