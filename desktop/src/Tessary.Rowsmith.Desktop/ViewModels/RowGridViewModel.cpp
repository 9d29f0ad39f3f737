#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/GridColumnViewModel.h"
#include "platform/core/InvariantNumber.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/UiThread.h"
#include "shell/Errors/ErrorText.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Platform::Core::InvariantNumber::WithThousands;
using Platform::Mvvm::AsyncRelayCommand;

RowGridViewModel::RowGridViewModel(QStringList columns, QStringList keys, ColumnChangeCounts changes, Counts counts,
                                   QList<RowDifference> firstRows, bool more, Reader reader, RowChoices* choices,
                                   Identity identity, QObject* parent)
    : ViewModelBase(parent), m_columns(std::move(columns)), m_keys(keys.cbegin(), keys.cend()),
      m_changes(std::move(changes)), m_counts(counts), m_firstRows(std::move(firstRows)), m_more(more),
      m_reader(std::move(reader)), m_choices(choices), m_identity(std::move(identity))
{
    m_tabs = {new GridTabViewModel(GridTab::Differences, counts.Different + counts.OnlyInSource + counts.OnlyInTarget, this),
              new GridTabViewModel(GridTab::Different, counts.Different, this),
              new GridTabViewModel(GridTab::OnlyInSource, counts.OnlyInSource, this),
              new GridTabViewModel(GridTab::OnlyInTarget, counts.OnlyInTarget, this),
              new GridTabViewModel(GridTab::Same, counts.Same, this)};
    // The first page of differences is at hand, so this shows it before the constructor ends.
    SetSelectedTab(m_tabs.first());
    if (m_choices)
        m_choicesChanged = connect(m_choices, &RowChoices::PropertyChanged, this,
                                   [this](std::string_view name) { OnChoicesChanged(name); });
}

RowGridViewModel::~RowGridViewModel()
{
    if (m_load)
        m_load->request_stop();
}

bool RowGridViewModel::IsKey(const QString& column) const
{
    return m_keys.contains(column);
}

void RowGridViewModel::SetSelectedTab(GridTabViewModel* tab)
{
    if (!tab || tab == m_selectedTab)
        return;
    OnPropertyChanging("SelectedTab");
    m_selectedTab = tab;
    OnPropertyChanged("SelectedTab");
    Platform::Mvvm::Ui::Fire(LoadAsync(0));
}

void RowGridViewModel::SetOnlyChangedColumns(bool value)
{
    if (SetProperty(m_onlyChanged, value, "OnlyChangedColumns"))
        Rebuild();
}

void RowGridViewModel::SetFlag(bool& field, bool value, std::string_view name)
{
    SetProperty(field, value, name);
}

AsyncRelayCommand* RowGridViewModel::PreviousPageCommand()
{
    if (!m_previousCommand)
        m_previousCommand = new AsyncRelayCommand(std::function<QCoro::Task<>()>([this] { return PreviousPageAsync(); }),
                                                  [this] { return m_hasPrevious; }, this);
    return m_previousCommand;
}

AsyncRelayCommand* RowGridViewModel::NextPageCommand()
{
    if (!m_nextCommand)
        m_nextCommand = new AsyncRelayCommand(std::function<QCoro::Task<>()>([this] { return NextPageAsync(); }),
                                              [this] { return m_hasMore; }, this);
    return m_nextCommand;
}

QCoro::Task<> RowGridViewModel::NextPageAsync()
{
    return LoadAsync(m_position + PageSize);
}

QCoro::Task<> RowGridViewModel::PreviousPageAsync()
{
    return LoadAsync(std::max(0, m_position - PageSize));
}

QCoro::Task<> RowGridViewModel::LoadAsync(int offset)
{
    if (m_load)
        m_load->request_stop();
    const auto load = std::make_shared<std::stop_source>();
    m_load = load;
    if (m_selectedTab->Tab() == GridTab::Differences && offset == 0) {
        Show(0, m_firstRows, m_more);
        co_return;
    }
    SetFlag(m_isLoading, true, "IsLoading");
    SetProperty(m_error, std::optional<QString>(), "Error");

    QPointer<RowGridViewModel> self(this);
    const QSet<RowState> states = m_selectedTab->States();
    std::optional<RowPage> page;
    std::exception_ptr failure;
    try {
        page = co_await m_reader(states, offset, PageSize, load->get_token());
    } catch (const Platform::Core::OperationCanceledException&) {
        // A cancelled read shows nothing.
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone, detached or replaced by a newer load: its page and its failure are both dropped.
    if (!self || load->stop_requested()) {
        if (self && m_load == load)
            SetFlag(m_isLoading, false, "IsLoading");
        co_return;
    }
    if (page)
        Show(offset, std::move(page->Rows), page->More);
    else if (failure)
        SetProperty(m_error, std::optional<QString>(Tessary::Desktop::Errors::ErrorText::Short(failure)), "Error");
    if (m_load == load)
        SetFlag(m_isLoading, false, "IsLoading");
}

void RowGridViewModel::Show(int offset, QList<RowDifference> rows, bool more)
{
    m_position = offset;
    m_pageRows = std::move(rows);
    if (SetProperty(m_hasMore, more, "HasMore") && m_nextCommand)
        m_nextCommand->NotifyCanExecuteChanged();
    SetProperty(m_error, std::optional<QString>(), "Error");
    SetFlag(m_isLoading, false, "IsLoading");
    Rebuild();
}

void RowGridViewModel::Rebuild()
{
    auto shown = std::make_shared<QList<ShownColumn>>();
    QList<GridColumnViewModel*> columns;
    for (int position = 0; position < m_columns.size(); ++position) {
        const QString& name = m_columns[position];
        const bool key = IsKey(name);
        const qint64 changes = m_changes.Value(name, 0);
        if (m_onlyChanged && !key && changes <= 0)
            continue;
        shown->append({position, name, key});
        columns.append(new GridColumnViewModel(name, key, changes, this));
    }
    const QList<GridColumnViewModel*> oldColumns = m_shownColumns.Items();
    m_shownColumns.ReplaceAll(columns);

    QList<GridRowViewModel*> rows;
    rows.reserve(m_pageRows.size());
    const ShownColumns shared = shown;
    for (const RowDifference& row : m_pageRows)
        rows.append(new GridRowViewModel(std::make_shared<const RowDifference>(row), m_identity(row), m_choices, shared, this));
    const QList<GridRowViewModel*> oldRows = m_rows.Items();
    m_rows.ReplaceAll(rows);
    // Later, not now: whoever showed the old rows may still be on the stack.
    for (GridRowViewModel* row : oldRows)
        row->deleteLater();
    for (GridColumnViewModel* column : oldColumns)
        column->deleteLater();

    if (SetProperty(m_hasPrevious, m_position > 0, "HasPrevious") && m_previousCommand)
        m_previousCommand->NotifyCanExecuteChanged();
    OnPropertyChanged("AllTicked");
    OnPropertyChanged("CanTickAll");

    QString text;
    if (m_pageRows.isEmpty())
        text = QStringLiteral("No rows.");
    else
        text = QStringLiteral("Rows ") + WithThousands(m_position + 1) + QStringLiteral(" to ")
            + WithThousands(m_position + m_pageRows.size()) + QStringLiteral(" of ") + WithThousands(m_selectedTab->Count());
    SetProperty(m_pageText, text, "PageText");
}

QList<GridRowViewModel*> RowGridViewModel::Tickable() const
{
    QList<GridRowViewModel*> rows;
    for (GridRowViewModel* row : m_rows)
        if (row->CanInclude() && row->CanTick())
            rows.append(row);
    return rows;
}

TickValue RowGridViewModel::AllTicked() const
{
    QList<bool> ticks;
    for (const GridRowViewModel* row : Tickable())
        ticks.append(row->Ticked());
    return TickState(ticks);
}

void RowGridViewModel::SetAllTicked(TickValue value)
{
    const bool tick = TickToApply(AllTicked(), value);
    for (GridRowViewModel* row : Tickable())
        row->SetTicked(tick);
    OnPropertyChanged("AllTicked");
}

bool RowGridViewModel::CanTickAll() const
{
    return !Tickable().isEmpty();
}

void RowGridViewModel::OnChoicesChanged(std::string_view name)
{
    if (name == "Insert" || name == "Update" || name == "Delete") {
        for (GridRowViewModel* row : m_rows)
            row->ChoicesChanged();
        OnPropertyChanged("CanTickAll");
    }
    OnPropertyChanged("AllTicked");
}

void RowGridViewModel::Detach()
{
    disconnect(m_choicesChanged);
    if (m_load)
        m_load->request_stop();
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
