#pragma once

#include "Tessary.Rowsmith.Desktop/Services/SavedComparison.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/LeftOutViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableTickViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TickState.h"
#include "engine/DataMatch.h"
#include "platform/core/OrdinalText.h"
#include "platform/mvvm/ObservableList.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>

namespace Tessary::Platform::Mvvm {
class AsyncRelayCommand;
}

namespace Tessary::Rowsmith::Desktop::Services {
class RowsmithServices;
}

namespace Tessary::Rowsmith::Desktop::ViewModels {

// The comparison editor: the two sides, the tables that pair between them with a tick each, the
// tables left out, and Save, which turns the ticks into patterns that keep exactly the ticked
// tables. Ticks survive every reload and every failed one. UI thread only; a load reads on the
// thread pool with copies, and Close() cancels it.
class ComparisonSettingsViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    using MatchPtr = std::shared_ptr<const DataMatch>;

    ComparisonSettingsViewModel(Services::RowsmithServices& services, std::optional<Services::SavedComparison> comparison,
                                MatchPtr match, QObject* parent = nullptr);
    ~ComparisonSettingsViewModel() override;

    Services::RowsmithServices& Bag() const { return m_services; }
    const std::optional<Services::SavedComparison>& Comparison() const { return m_comparison; }
    // The given match, kept only when it joins the edited comparison's two databases.
    const MatchPtr& KnownMatch() const { return m_known; }
    const MatchPtr& LatestMatch() const { return m_latest; }

    const std::optional<Sql::SqlTarget>& Source() const { return m_source; }
    void SetSource(std::optional<Sql::SqlTarget> value);
    const std::optional<Sql::SqlTarget>& Target() const { return m_target; }
    void SetTarget(std::optional<Sql::SqlTarget> value);
    QString Title() const;
    QString SourceName() const;
    QString SourceDetail() const;
    QString TargetName() const;
    QString TargetDetail() const;

    Platform::Mvvm::ObservableList<TableTickViewModel*>& Tables() { return m_tables; }
    Platform::Mvvm::ObservableList<LeftOutViewModel>& LeftOut() { return m_leftOut; }
    bool HasTables() const { return m_hasTables; }
    bool HasLeftOut() const { return m_hasLeftOut; }
    const QString& Filter() const { return m_filter; }
    void SetFilter(QString value);
    bool CompareNewTables() const { return m_compareNewTables; }
    void SetCompareNewTables(bool value) { SetProperty(m_compareNewTables, value, "CompareNewTables"); }
    bool IsLoading() const { return m_isLoading; }
    const std::optional<QString>& Summary() const { return m_summary; }
    const std::optional<QString>& Error() const { return m_error; }
    TickValue AllTicked() const;
    void SetAllTicked(TickValue value);

    const std::optional<Services::SavedComparison>& Result() const { return m_result; }
    void SetResult(std::optional<Services::SavedComparison> value) { SetProperty(m_result, std::move(value), "Result"); }

    Platform::Mvvm::AsyncRelayCommand* ChooseSourceCommand();
    Platform::Mvvm::AsyncRelayCommand* ChooseTargetCommand();
    Platform::Mvvm::AsyncRelayCommand* CopyToTargetCommand();
    Platform::Mvvm::AsyncRelayCommand* CopyToSourceCommand();
    Platform::Mvvm::AsyncRelayCommand* SwapCommand();

    QCoro::Task<> StartAsync();
    QCoro::Task<> PickSourceAsync(std::optional<Sql::SqlTarget> start);
    QCoro::Task<> PickTargetAsync(std::optional<Sql::SqlTarget> start);
    QCoro::Task<> LoadTablesAsync(MatchPtr known);
    bool Save();
    // The dialog closed: the latest load is cancelled and its result will be dropped.
    void Close();

private:
    using Ticks = std::unordered_map<QString, bool, Platform::Core::OrdinalText::IgnoreCaseHash,
                                     Platform::Core::OrdinalText::IgnoreCaseEqual>;

    void SetError(std::optional<QString> value) { SetProperty(m_error, std::move(value), "Error"); }
    void SetLoading(bool value) { SetProperty(m_isLoading, value, "IsLoading"); }
    void NotifySide(bool source);
    void Show(const TableMatch* tables, const std::function<bool(QStringView)>& defaultTick);
    void ApplyFilter();
    void MakeSummary();
    void OnTickChanged(TableTickViewModel* table);
    QString SameDatabaseText(const QString& ending) const;
    std::optional<QString> PatternProblem(const QStringList& include, const QStringList& exclude) const;
    QCoro::Task<> PickAsync(bool source, std::optional<Sql::SqlTarget> start);
    void StartLoad(MatchPtr known);

    Services::RowsmithServices& m_services;
    std::optional<Services::SavedComparison> m_comparison;
    MatchPtr m_known;
    MatchPtr m_latest;
    std::shared_ptr<std::stop_source> m_load;
    // Every tick the user has made or a list has shown, by name ignoring case; a failed load
    // empties the list but not this.
    Ticks m_ticks;
    bool m_bulk = false;

    std::optional<Sql::SqlTarget> m_source;
    std::optional<Sql::SqlTarget> m_target;
    Platform::Mvvm::ObservableList<TableTickViewModel*> m_tables;
    Platform::Mvvm::ObservableList<LeftOutViewModel> m_leftOut;
    bool m_hasTables = false;
    bool m_hasLeftOut = false;
    QString m_filter;
    bool m_compareNewTables = true;
    bool m_isLoading = false;
    std::optional<QString> m_summary;
    std::optional<QString> m_error;
    std::optional<Services::SavedComparison> m_result;

    Platform::Mvvm::AsyncRelayCommand* m_chooseSource = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_chooseTarget = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_copyToTarget = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_copyToSource = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_swap = nullptr;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
