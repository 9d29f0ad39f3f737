#pragma once

#include "Tessary.Rowsmith.Desktop/ViewModels/GridRowViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/GridTabViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TickState.h"
#include "engine/RowDifference.h"
#include "engine/RowState.h"
#include "engine/TableComparison.h"
#include "platform/core/Cancellation.h"
#include "platform/core/OrdinalText.h"
#include "platform/mvvm/ObservableList.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

namespace Tessary::Platform::Mvvm {
class AsyncRelayCommand;
}

namespace Tessary::Rowsmith::Desktop::ViewModels {

class GridColumnViewModel;

// The rows of one table in tabs and pages of 100. The first page of differences is the rows the
// compare kept; every other page comes through the reader, one load at a time: a new load
// cancels the one before, whose page or failure is then dropped. UI thread only.
class RowGridViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    // Rows of the given states: skip, take, cancellation; runs its database work off the UI thread.
    using Reader = std::function<QCoro::Task<RowPage>(QSet<RowState>, int, int, Platform::Core::CancellationToken)>;
    using Identity = std::function<QString(const RowDifference&)>;
    struct Counts {
        qint64 Same = 0;
        qint64 Different = 0;
        qint64 OnlyInSource = 0;
        qint64 OnlyInTarget = 0;
    };
    static constexpr int PageSize = 100;

    RowGridViewModel(QStringList columns, QStringList keys, ColumnChangeCounts changes, Counts counts,
                     QList<RowDifference> firstRows, bool more, Reader reader, RowChoices* choices, Identity identity,
                     QObject* parent = nullptr);
    ~RowGridViewModel() override;

    RowChoices* Choices() const { return m_choices; }
    const QList<GridTabViewModel*>& Tabs() const { return m_tabs; }
    GridTabViewModel* SelectedTab() const { return m_selectedTab; }
    // Loads the tab's first page; the old rows stay until it arrives.
    void SetSelectedTab(GridTabViewModel* tab);
    Platform::Mvvm::ObservableList<GridColumnViewModel*>& Columns() { return m_shownColumns; }
    Platform::Mvvm::ObservableList<GridRowViewModel*>& Rows() { return m_rows; }
    bool OnlyChangedColumns() const { return m_onlyChanged; }
    void SetOnlyChangedColumns(bool value);
    const QString& PageText() const { return m_pageText; }
    bool HasPrevious() const { return m_hasPrevious; }
    bool HasMore() const { return m_hasMore; }
    bool IsLoading() const { return m_isLoading; }
    const std::optional<QString>& Error() const { return m_error; }
    TickValue AllTicked() const;
    void SetAllTicked(TickValue value);
    bool CanTickAll() const;

    Platform::Mvvm::AsyncRelayCommand* PreviousPageCommand();
    Platform::Mvvm::AsyncRelayCommand* NextPageCommand();
    QCoro::Task<> NextPageAsync();
    QCoro::Task<> PreviousPageAsync();
    QCoro::Task<> LoadAsync(int offset);
    void Show(int offset, QList<RowDifference> rows, bool more);
    // Stops following the choices, which outlive this grid, and cancels the page load under way.
    void Detach();

    // What the grid was made from.
    const QStringList& ColumnNames() const { return m_columns; }
    bool IsKey(const QString& column) const;
    const ColumnChangeCounts& ColumnChanges() const { return m_changes; }
    const Counts& RowCounts() const { return m_counts; }
    const QList<RowDifference>& FirstRows() const { return m_firstRows; }
    bool FirstMore() const { return m_more; }
    const Reader& RowReader() const { return m_reader; }
    QString IdentityOf(const RowDifference& row) const { return m_identity(row); }

private:
    void Rebuild();
    void OnChoicesChanged(std::string_view name);
    void SetFlag(bool& field, bool value, std::string_view name);
    QList<GridRowViewModel*> Tickable() const;

    QStringList m_columns;
    std::unordered_set<QString, Platform::Core::OrdinalText::IgnoreCaseHash, Platform::Core::OrdinalText::IgnoreCaseEqual> m_keys;
    ColumnChangeCounts m_changes;
    Counts m_counts;
    QList<RowDifference> m_firstRows;
    bool m_more;
    Reader m_reader;
    QPointer<RowChoices> m_choices;
    Identity m_identity;
    QMetaObject::Connection m_choicesChanged;

    QList<GridTabViewModel*> m_tabs;
    GridTabViewModel* m_selectedTab = nullptr;
    Platform::Mvvm::ObservableList<GridColumnViewModel*> m_shownColumns;
    Platform::Mvvm::ObservableList<GridRowViewModel*> m_rows;
    bool m_onlyChanged = false;
    QString m_pageText;
    bool m_hasPrevious = false;
    bool m_hasMore = false;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    int m_position = 0;
    QList<RowDifference> m_pageRows;
    std::shared_ptr<std::stop_source> m_load;
    Platform::Mvvm::AsyncRelayCommand* m_previousCommand = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_nextCommand = nullptr;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
