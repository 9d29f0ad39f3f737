// What the assistant's reading actions tell the model about the open comparison: the table list,
// one table's rows as the grid shows them, and the answers for names it does not know.
#include "Tessary.Rowsmith.Desktop/ViewModels/RowsmithActions.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/GridColumnViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/SkipViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "assistant/OneLine.h"
#include "platform/core/OrdinalText.h"

#include <functional>

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Assistant::OneLine;
using Platform::Core::OrdinalText::EqualsIgnoreCase;

namespace {

constexpr int RowsListed = 40;

bool EndsWithIgnoreCase(const QString& text, const QString& end)
{
    return text.size() >= end.size() && EqualsIgnoreCase(QStringView(text).right(end.size()), end);
}

} // namespace

QString RowsmithActions::Names(const QStringList& names)
{
    QStringList lines;
    for (const QString& name : names)
        lines.append(OneLine(name));
    return lines.join(QStringLiteral(", "));
}

RowsmithActions::TableMatch RowsmithActions::Resolve(ComparisonViewModel& comparison, const QString& name)
{
    QString key = name.trimmed();
    key.remove(u'[').remove(u']');
    const QString end = u'.' + key;
    // A case-sensitive database may hold dbo.Customer and dbo.CUSTOMER, and schemas share bare
    // names: a looser reading is taken only where it fits one table, so no table the model did
    // not mean is ever picked or ticked.
    const std::function<bool(const QString&)> readings[] = {
        [&key](const QString& table) { return table == key; },
        [&key](const QString& table) { return EqualsIgnoreCase(table, key); },
        [&end](const QString& table) { return table.endsWith(end); },
        [&end](const QString& table) { return EndsWithIgnoreCase(table, end); },
    };
    for (const auto& fits : readings) {
        QList<TableResultViewModel*> found;
        for (TableResultViewModel* table : comparison.Tables())
            if (fits(table->Name()))
                found.append(table);
        if (found.size() == 1)
            return TableMatch{found.first()};
        if (found.size() > 1) {
            TableMatch match;
            for (const TableResultViewModel* table : found)
                match.Candidates.append(table->Name());
            return match;
        }
    }
    return {};
}

TableResultViewModel* RowsmithActions::Find(ComparisonViewModel& comparison, const QString& name)
{
    return Resolve(comparison, name).Table;
}

QString RowsmithActions::NotFound(ComparisonViewModel& comparison, const QString& name)
{
    const QString trimmed = name.trimmed();
    const TableMatch match = Resolve(comparison, trimmed);
    if (!match.Candidates.isEmpty())
        return OneLine(trimmed) + QStringLiteral(" fits more than one compared table: ") + Names(match.Candidates)
            + QStringLiteral(". Name one of them exactly.");
    for (const SkipViewModel* skip : comparison.Skipped())
        if (EqualsIgnoreCase(skip->Name(), trimmed))
            return OneLine(skip->Name()) + QStringLiteral(" was left out of the compare: ") + OneLine(skip->Reason());
    return QStringLiteral("No compared table called ") + OneLine(trimmed) + QStringLiteral(". Use list_tables for the names.");
}

QString RowsmithActions::NotCompared(ComparisonViewModel& comparison)
{
    if (comparison.Error())
        return QStringLiteral("The comparison could not run: ") + *comparison.Error();
    return QStringLiteral("The comparison has not run yet. Ask the user to press Compare (F5) first.");
}

QString RowsmithActions::Tables(ComparisonViewModel& comparison)
{
    QStringList lines;
    for (const TableResultViewModel* table : comparison.Tables())
        lines.append(OneLine(table->Name()) + QStringLiteral(": ") + table->Counts()
                     + (table->IsChecked() ? QString() : QStringLiteral(" (not ticked for sync)")));
    for (const SkipViewModel* skip : comparison.Skipped())
        lines.append(OneLine(skip->Name()) + QStringLiteral(": left out, ") + OneLine(skip->Reason()));
    return lines.isEmpty() ? QStringLiteral("No tables were compared.") : lines.join(u'\n');
}

QString RowsmithActions::Rows(const TableResultViewModel& table)
{
    RowGridViewModel* grid = table.Grid();
    if (!grid || grid->Rows().IsEmpty())
        return OneLine(table.Name()) + QStringLiteral(": no differing rows are on screen. Pick the table and compare first.");

    const auto& columns = grid->Columns();
    QStringList keys;
    for (const GridColumnViewModel* column : columns)
        if (column->IsKey())
            keys.append(OneLine(column->Name()));
    QStringList lines{OneLine(table.Name()) + QStringLiteral(", rows on screen (") + grid->PageText() + QStringLiteral("), key ")
                      + keys.join(QStringLiteral(", ")) + u':'};

    const auto& rows = grid->Rows();
    for (int i = 0; i < rows.Count() && i < RowsListed; ++i) {
        const GridRowViewModel* row = rows[i];
        const QString state = row->State();
        if (state == u"Same")
            continue;
        const bool different = state == u"Different";
        const QList<GridCellViewModel> cells = row->Cells();
        QStringList keyValues;
        QStringList others;
        for (int at = 0; at < cells.size(); ++at) {
            const GridCellViewModel& cell = cells[at];
            if (cell.IsKey()) {
                keyValues.append(OneLine(cell.Value()));
                continue;
            }
            if (different && !cell.IsDifferent())
                continue;
            const QString column = at < columns.Count() ? OneLine(columns[at]->Name()) : QStringLiteral("column ") + QString::number(at + 1);
            others.append(column + QStringLiteral(", ") + OneLine(cell.Source()) + QStringLiteral(", ") + OneLine(cell.Target()));
        }
        lines.append(state + u' ' + keyValues.join(QStringLiteral(", ")) + QStringLiteral(": ") + others.join(QStringLiteral("; ")));
    }
    if (rows.Count() > RowsListed || grid->HasMore())
        lines.append(QStringLiteral("(more rows differ than are listed; the counts above say how many)"));
    return lines.join(u'\n');
}

std::optional<QString> RowsmithActions::Differences(ComparisonViewModel& comparison)
{
    if (comparison.Tables().IsEmpty() && comparison.Skipped().IsEmpty())
        return std::nullopt;
    QString text = Tables(comparison) + QStringLiteral("\r\n");
    const TableResultViewModel* selected = comparison.SelectedTable();
    if (selected && selected->Grid() && !selected->Grid()->Rows().IsEmpty())
        text += QStringLiteral("\r\n") + Rows(*selected) + QStringLiteral("\r\n");
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

QString RowsmithActions::ShowDifferences(ComparisonViewModel& comparison, const QString& name)
{
    const TableResultViewModel* table = Find(comparison, name);
    if (!table)
        return NotFound(comparison, name);
    if (table->Error())
        return OneLine(table->Name()) + QStringLiteral(" could not be compared: ") + *table->Error();
    if (table->CanSync())
        return Rows(*table);
    return OneLine(table->Name()) + QStringLiteral(" is the same in both databases: ") + table->Counts() + u'.';
}

QString RowsmithActions::Select(ComparisonViewModel& comparison, const QString& name)
{
    TableResultViewModel* table = Find(comparison, name);
    if (!table)
        return NotFound(comparison, name);
    comparison.SetSelectedTable(table);
    return QStringLiteral("Picked ") + OneLine(table->Name()) + QStringLiteral(" in the list.");
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
