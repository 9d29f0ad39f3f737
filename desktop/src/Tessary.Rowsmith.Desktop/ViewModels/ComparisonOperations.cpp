// Choosing a table's key columns or its row filter, which stores the changed comparison and
// compares again.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/IRowsmithWindows.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/FindByName.h"
#include "engine/RowFilter.h"
#include "platform/core/Exceptions.h"
#include "platform/core/OrdinalText.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "shell/Errors/ErrorText.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Platform::Core::OrdinalText::EqualsIgnoreCase;

namespace {

const QString FilterPrompt = QStringLiteral("A SQL condition, such as Created >= '2024-01-01', applied to both sides. Leave it "
                                            "empty to compare every row.");

// A copy of the map without the table's entries (ignoring case), then the table's new value when given.
template <class Map, class Value>
Map Replaced(const Map& map, const QString& table, const std::optional<Value>& value)
{
    // The maps compare names exactly, so setting "DBO.B" alone would leave an older "dbo.b" beside
    // it. Dropping every spelling first leaves at most one entry for the table, under the name
    // passed in; with no value the table ends up with none.
    Map changed;
    for (const auto& [name, entry] : map)
        if (!EqualsIgnoreCase(name, table))
            changed.Set(name, entry);
    if (value)
        changed.Set(table, *value);
    return changed;
}

} // namespace

QCoro::Task<> ComparisonViewModel::ChooseKeyAsync(QString table)
{
    if (m_isBusy || m_closed)
        co_return;
    QPointer<ComparisonViewModel> self(this);
    const Working working(this);
    // Points into m_match, which a finished compare replaces, so it is used only before the dialog
    // is awaited; the columns are copied out for the picker. Without a match it stays null and the
    // error below is shown.
    const Sql::Schema::TableInfo* info = nullptr;
    if (m_match)
        for (const Sql::Schema::TableInfo& candidate : m_match->SourceSchema.Tables)
            if (EqualsIgnoreCase(candidate.FullName(), table)) {
                info = &candidate;
                break;
            }
    if (!info) {
        SetText(m_error,
                table + QStringLiteral(" is not in ") + m_saved.Source.Database
                    + QStringLiteral(", so its key can not be chosen there."),
                "Error");
        co_return;
    }
    const QStringList* chosen = FindByName(m_saved.Keys, table);
    QList<Services::ColumnChoice> columns;
    for (const Sql::Schema::ColumnInfo& column : info->Columns) {
        // A stored key column "id" ticks the column "Id". Stored names that the table no longer
        // has tick nothing and drop out once the user confirms.
        const bool ticked = chosen && std::any_of(chosen->begin(), chosen->end(), [&](const QString& name) {
                                          return EqualsIgnoreCase(name, column.Name);
                                      });
        columns.append({column.Name, column.Type, ticked});
    }
    const QString title = QStringLiteral("Key columns of ") + table;
    const std::optional<QStringList> picked = co_await m_services.Windows().PickColumnsAsync(title, columns);
    // The object may be gone after the wait, so self is tested before any member is read. No
    // answer means cancelled and changes nothing, while an empty list goes on and clears the
    // stored key.
    if (!self || self->m_closed || !picked)
        co_return;
    // Copied after the dialog closes, so the change builds on the comparison as it is now, not as
    // it was when the dialog opened.
    Services::SavedComparison changed = m_saved;
    // No column picked: the engine chooses the key again by itself.
    changed.Keys = Replaced(m_saved.Keys, table, picked->isEmpty() ? std::nullopt : picked);
    co_await SaveAndCompareAsync(std::move(changed));
}

QCoro::Task<> ComparisonViewModel::ChooseFilterAsync(QString table)
{
    if (m_isBusy || m_closed)
        co_return;
    QPointer<ComparisonViewModel> self(this);
    const Working working(this);
    const QString* stored = FindByName(m_saved.Where, table);
    // A copy, because the stored text may change while the prompt is open.
    QString value = stored ? *stored : QString();
    const QString title = QStringLiteral("Rows of ") + table + QStringLiteral(" to compare");
    QString prompt = FilterPrompt;
    std::optional<QString> filter;
    // An unusable filter is never stored: the prompt comes back with the typed text and why.
    while (true) {
        const std::optional<QString> answer = co_await m_services.Windows().AskTextAsync(title, prompt, value);
        if (!self || self->m_closed || !answer)
            co_return;
        const QString trimmed = answer->trimmed();
        // Blank text leaves the filter unset, so the table's entry is removed and every row is
        // compared.
        if (trimmed.isEmpty())
            break;
        const std::optional<QString> problem = RowFilter::Problem(trimmed);
        if (!problem) {
            filter = trimmed;
            break;
        }
        // The user gets back exactly what was typed, blanks included, though only trimmed text is
        // checked and stored. The prompt is built afresh from FilterPrompt, so reasons from
        // earlier rounds do not pile up.
        value = *answer;
        prompt = QStringLiteral("The filter can not be used: ") + *problem + u' ' + FilterPrompt;
    }
    Services::SavedComparison changed = m_saved;
    changed.Where = Replaced(m_saved.Where, table, filter);
    co_await SaveAndCompareAsync(std::move(changed));
}

// The order is write, then adopt, then compare. A failed write ends here with an error text, and
// m_saved still matches what the store holds.
QCoro::Task<> ComparisonViewModel::SaveAndCompareAsync(Services::SavedComparison changed)
{
    if (m_closed)
        co_return;
    QPointer<ComparisonViewModel> self(this);
    const Working working(this);
    std::optional<QString> failure;
    try {
        // The source and target are unchanged, so this replaces the stored entry for the same
        // databases. Only the two exceptions a failed write raises are turned into text; others
        // pass through.
        m_services.Comparisons().Save(changed);
    } catch (const Platform::Core::IOException&) {
        failure = Tessary::Desktop::Errors::ErrorText::Short(std::current_exception());
    } catch (const Platform::Core::UnauthorizedAccessException&) {
        failure = Tessary::Desktop::Errors::ErrorText::Short(std::current_exception());
    }
    if (failure) {
        SetText(m_error, QStringLiteral("Could not save the comparison: ") + *failure, "Error");
        co_return;
    }
    // Must come before the compare, which takes its own copy of m_saved as it starts and would
    // otherwise run with the old keys and filters.
    m_saved = std::move(changed);
    co_await CompareCommand()->ExecuteAsync();
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
