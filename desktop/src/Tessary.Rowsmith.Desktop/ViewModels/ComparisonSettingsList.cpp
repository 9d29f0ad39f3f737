// ComparisonSettingsViewModel: the table list, its filter, its ticks and the summary.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"

#include "engine/TableMatch.h"

#include <QStringList>

namespace Tessary::Rowsmith::Desktop::ViewModels {

namespace {

QString DetailOf(const TablePair& pair)
{
    QStringList key;
    for (const ColumnPair& column : pair.Key)
        key << column.Name();
    return QStringLiteral("Rows match by ") + key.join(QStringLiteral(", ")) + QStringLiteral(", from ") + pair.KeyFrom +
           QStringLiteral(".");
}

} // namespace

void ComparisonSettingsViewModel::Show(const TableMatch* tables, const std::function<bool(QStringView)>& defaultTick)
{
    const QList<TableTickViewModel*> old = m_tables.Items();
    for (TableTickViewModel* table : old)
        disconnect(table, nullptr, this, nullptr);
    QList<TableTickViewModel*> fresh;
    QList<LeftOutViewModel> leftOut;
    if (tables) {
        fresh.reserve(tables->Pairs.size());
        for (const TablePair& pair : tables->Pairs) {
            const QString name = pair.Name();
            const auto kept = m_ticks.find(name);
            auto* table = new TableTickViewModel(name, DetailOf(pair), kept != m_ticks.end() ? kept->second : defaultTick(name),
                                                 this);
            connect(table, &TableTickViewModel::PropertyChanged, this, [this, table](std::string_view property) {
                if (property == "IsChecked")
                    OnTickChanged(table);
            });
            fresh.append(table);
        }
        for (const TableSkip& skip : tables->Skipped)
            leftOut.append(LeftOutViewModel{skip.Name, skip.Reason});
    }
    m_tables.ReplaceAll(std::move(fresh));
    m_leftOut.ReplaceAll(std::move(leftOut));
    for (TableTickViewModel* table : old)
        table->deleteLater();
    SetProperty(m_hasLeftOut, !m_leftOut.IsEmpty(), "HasLeftOut");
    SetProperty(m_hasTables, !m_tables.IsEmpty(), "HasTables");
    ApplyFilter();
}

void ComparisonSettingsViewModel::SetFilter(QString value)
{
    if (SetProperty(m_filter, std::move(value), "Filter"))
        ApplyFilter();
}

void ComparisonSettingsViewModel::ApplyFilter()
{
    const QString wanted = Platform::Core::OrdinalText::ToUpper(m_filter.trimmed());
    for (TableTickViewModel* table : m_tables)
        table->SetIsShown(wanted.isEmpty() || table->Key().contains(wanted));
    MakeSummary();
}

void ComparisonSettingsViewModel::OnTickChanged(TableTickViewModel* table)
{
    m_ticks[table->Name()] = table->IsChecked();
    if (!m_bulk)
        MakeSummary();
}

void ComparisonSettingsViewModel::MakeSummary()
{
    std::optional<QString> summary;
    if (!m_tables.IsEmpty()) {
        qsizetype ticked = 0;
        for (const TableTickViewModel* table : m_tables)
            ticked += table->IsChecked() ? 1 : 0;
        summary = QString::number(ticked) + QStringLiteral(" of ") + QString::number(m_tables.Count()) +
                  (m_tables.Count() == 1 ? QStringLiteral(" table ticked.") : QStringLiteral(" tables ticked."));
    }
    SetProperty(m_summary, std::move(summary), "Summary");
    OnPropertyChanging("AllTicked");
    OnPropertyChanged("AllTicked");
}

TickValue ComparisonSettingsViewModel::AllTicked() const
{
    QList<bool> shown;
    for (const TableTickViewModel* table : m_tables)
        if (table->IsShown())
            shown.append(table->IsChecked());
    return TickState(shown);
}

void ComparisonSettingsViewModel::SetAllTicked(TickValue value)
{
    const bool tick = TickToApply(AllTicked(), value);
    // One summary for the whole pass, not one per table.
    m_bulk = true;
    for (TableTickViewModel* table : m_tables)
        if (table->IsShown())
            table->SetIsChecked(tick);
    m_bulk = false;
    MakeSummary();
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
