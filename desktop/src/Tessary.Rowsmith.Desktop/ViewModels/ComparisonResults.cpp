// Turning a compare's answer into the shown results: one result per table that differs or
// failed, its grid and detail lines, the kept ticks and row choices, and the summary line.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/FindByName.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/SkipViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "engine/RowIds.h"
#include "platform/mvvm/AsyncRelayCommand.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Platform::Core::CancellationToken;

namespace {

QCoro::Task<> Nothing()
{
    co_return;
}

QCoro::Task<RowPage> OnPoolCancelled()
{
    throw Platform::Core::OperationCanceledException();
    co_return RowPage{};
}

QStringList KeyNames(const TablePair& pair)
{
    QStringList names;
    for (const ColumnPair& column : pair.Key)
        names.append(column.Name());
    return names;
}

QStringList ColumnNames(const TablePair& pair)
{
    QStringList names;
    for (const ColumnPair& column : pair.Columns)
        names.append(column.Name());
    return names;
}

QStringList Details(const TablePair& pair, const Services::SavedComparison& saved)
{
    const auto columns = pair.Columns.size();
    QStringList lines{QStringLiteral("Rows match by ") + KeyNames(pair).join(QStringLiteral(", ")) + QStringLiteral(", from ")
                      + pair.KeyFrom + QStringLiteral(". ") + QString::number(columns)
                      + (columns == 1 ? QStringLiteral(" column is compared.") : QStringLiteral(" columns are compared."))};
    if (const QString* filter = FindByName(saved.Where, pair.Source.FullName()))
        lines.append(QStringLiteral("Only rows where ") + *filter + u'.');
    for (const ColumnSkip& skipped : pair.SkippedColumns)
        lines.append(skipped.Name + QStringLiteral(" is left out: ") + skipped.Reason);
    lines.append(pair.Notes);
    return lines;
}

QString SummaryOf(int differing, int identical, int failed, int skipped)
{
    QString text = QString::number(differing) + (differing == 1 ? QStringLiteral(" table differs") : QStringLiteral(" tables differ"))
        + QStringLiteral(", ") + QString::number(identical) + QStringLiteral(" the same");
    if (failed > 0)
        text += QStringLiteral(", ") + QString::number(failed) + QStringLiteral(" could not be compared");
    if (skipped > 0)
        text += QStringLiteral(", ") + QString::number(skipped) + QStringLiteral(" left out");
    text += u'.';
    if (differing > 0)
        text += QStringLiteral(" Tick the tables to sync.");
    return text;
}

} // namespace

RowChoices* ComparisonViewModel::ChoicesFor(const QString& table, const QString& signature)
{
    RowChoices* choices = nullptr;
    if (RowChoices* const* found = m_choices.Find(table)) {
        choices = *found;
        // Row identities made with another key no longer name the same rows.
        const QString* known = m_keySignatures.Find(table);
        if (known && !Platform::Core::OrdinalText::EqualsIgnoreCase(*known, signature))
            choices->ClearSkipped();
    } else {
        choices = new RowChoices(this);
        m_choices.Set(table, choices);
    }
    m_keySignatures.Set(table, signature);
    return choices;
}

TableResultViewModel* ComparisonViewModel::MakeResult(const TableComparison& table, const MatchPtr& match,
                                                      const Services::SavedComparison& saved)
{
    const QList<TablePair>& pairs = match->Tables.Pairs;
    qsizetype index = -1;
    for (qsizetype i = 0; i < pairs.size() && index < 0; ++i)
        if (pairs[i].Source.FullName() == table.Table)
            index = i;
    const TablePair* pair = index >= 0 ? &pairs[index] : nullptr;

    RowChoices* choices = ChoicesFor(table.Table, pair ? KeyNames(*pair).join(u',') : QString());
    RowGridViewModel* grid = nullptr;
    if (!table.Error && pair) {
        // The reader and the identity share the match rather than copying its schemas.
        auto reader = [self = QPointer<ComparisonViewModel>(this), saved, match, name = pair->Source.FullName()](
                          QSet<RowState> states, int skip, int take, CancellationToken token) -> QCoro::Task<RowPage> {
            if (!self)
                return OnPoolCancelled();
            return self->ReadRowsAsync(saved, match, name, std::move(states), skip, take, std::move(token));
        };
        auto identity = [match, index](const RowDifference& row) { return RowIds::Of(match->Tables.Pairs[index], row.Key); };
        grid = new RowGridViewModel(ColumnNames(*pair), KeyNames(*pair), table.ColumnChanges,
                                    {table.Same, table.Different, table.OnlyInSource, table.OnlyInTarget}, table.Rows,
                                    table.MoreRows, std::move(reader), choices, std::move(identity));
    }
    const QPointer<ComparisonViewModel> self(this);
    auto chooseKey = [self](QString name) -> QCoro::Task<> { return self ? self->ChooseKeyAsync(std::move(name)) : Nothing(); };
    auto chooseFilter = [self](QString name) -> QCoro::Task<> {
        return self ? self->ChooseFilterAsync(std::move(name)) : Nothing();
    };
    auto canChoose = [self] { return self && self->CanChoose(); };
    auto* result = new TableResultViewModel(table.Table, table.Same, table.Different, table.OnlyInSource, table.OnlyInTarget,
                                            table.Error, pair ? Details(*pair, saved) : QStringList(), grid, choices,
                                            std::move(chooseKey), std::move(chooseFilter), std::move(canChoose), this);
    if (result->CanSync())
        if (const bool* tick = m_ticks.Find(table.Table))
            result->SetIsChecked(*tick);
    connect(result, &TableResultViewModel::PropertyChanged, this, [this, result](std::string_view name) {
        if (name == "IsChecked")
            OnTickChanged(result);
    });
    return result;
}

void ComparisonViewModel::OnTickChanged(TableResultViewModel* result)
{
    m_ticks.Set(result->Name(), result->IsChecked());
    NotifyWriteCommands();
    OnPropertyChanged("AllTicked");
}

void ComparisonViewModel::Show(MatchPtr match, const DataComparison& comparison, const Services::SavedComparison& saved)
{
    const std::optional<QString> noted = m_selectedTable ? std::optional<QString>(m_selectedTable->Name()) : std::nullopt;
    const QList<TableResultViewModel*> oldTables = m_tables.Items();
    const QList<SkipViewModel*> oldSkipped = m_skipped.Items();
    for (TableResultViewModel* old : oldTables) {
        disconnect(old, nullptr, this, nullptr);
        if (old->Grid())
            old->Grid()->Detach();
    }
    m_tables.Clear();

    QList<TableResultViewModel*> tables;
    int identical = 0;
    for (const TableComparison& table : comparison.Tables) {
        if (table.IsIdentical()) {
            ++identical;
            continue;
        }
        tables.append(MakeResult(table, match, saved));
    }
    m_tables.ReplaceAll(tables);

    QList<SkipViewModel*> skipped;
    const QPointer<ComparisonViewModel> self(this);
    for (const TableSkip& skip : comparison.Skipped)
        skipped.append(new SkipViewModel(
            skip.Name, skip.Reason,
            [self](QString name) -> QCoro::Task<> { return self ? self->ChooseKeyAsync(std::move(name)) : Nothing(); },
            [self] { return self && self->CanChoose(); }, this));
    m_skipped.ReplaceAll(skipped);
    SetProperty(m_hasSkipped, !skipped.isEmpty(), "HasSkipped");

    TableResultViewModel* selected = nullptr;
    if (noted)
        for (TableResultViewModel* result : tables)
            if (!selected && result->Name() == *noted)
                selected = result;
    if (!selected && !tables.isEmpty())
        selected = tables.first();
    SetSelectedTable(selected);

    // Only now that nothing selects them any more: a view may still show the old selection's grid.
    for (TableResultViewModel* old : oldTables)
        old->deleteLater();
    for (SkipViewModel* old : oldSkipped)
        old->deleteLater();

    int differing = 0;
    int failed = 0;
    for (const TableResultViewModel* result : tables) {
        const QString kind = result->Result();
        differing += kind == u"differs";
        failed += kind == u"failed";
    }
    SetText(m_summary, SummaryOf(differing, identical, failed, static_cast<int>(skipped.size())), "Summary");
    SetProperty(m_nothingDiffers, tables.isEmpty(), "NothingDiffers");

    OnPropertyChanged("ShowsPickHint");
    NotifyWriteCommands();
    OnPropertyChanged("AllTicked");
    OnPropertyChanged("CanTickAll");
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
