// ComparisonSettingsViewModel: Save, and the check that the saved patterns keep exactly the
// ticked tables.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "engine/TableMatcher.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

namespace {

bool IsWildcard(const QString& name)
{
    return name.contains(u'*') || name.contains(u'?');
}

// Whether the one pattern picks out the name.
bool Picks(const QString& pattern, const QString& name)
{
    return TableMatcher::Keeps(MatchOptions{{}, {pattern}, {}})(name);
}

} // namespace

std::optional<QString> ComparisonSettingsViewModel::PatternProblem(const QStringList& include,
                                                                   const QStringList& exclude) const
{
    // Names are written as patterns, where * and ? are wildcards and case is ignored: a name can
    // pick out tables the user did not mean.
    const auto keeps = TableMatcher::Keeps(MatchOptions{{}, include, exclude});
    for (const TableTickViewModel* table : m_tables) {
        if (keeps(table->Name()) == table->IsChecked())
            continue;
        const QString& other = table->Name();
        for (const QStringList* patterns : {&include, &exclude})
            for (const QString& pattern : *patterns)
                if (pattern != other && IsWildcard(pattern) && Picks(pattern, other))
                    return pattern + QStringLiteral(" holds * or ?, which also pick out ") + other +
                           QStringLiteral(". Tick or clear them together.");
        for (const QStringList* patterns : {&include, &exclude})
            for (const QString& pattern : *patterns)
                if (pattern != other && Picks(pattern, other))
                    return pattern + QStringLiteral(" and ") + other +
                           QStringLiteral(" differ only in letter case, which the saved names cannot tell apart. "
                                          "Tick or clear them together.");
        return other + QStringLiteral(" cannot be saved as ticked. Tick or clear it again.");
    }
    return std::nullopt;
}

bool ComparisonSettingsViewModel::Save()
{
    if (!m_source || !m_target) {
        SetError(QStringLiteral("Choose the source and the target."));
        return false;
    }
    if (Services::ComparisonStore::Same(*m_source, *m_target)) {
        SetError(SameDatabaseText(QStringLiteral("Pick two different databases.")));
        return false;
    }
    QStringList ticked;
    QStringList unticked;
    for (const TableTickViewModel* table : m_tables)
        (table->IsChecked() ? ticked : unticked).append(table->Name());
    if (!m_tables.IsEmpty() && ticked.isEmpty()) {
        SetError(QStringLiteral("Tick at least one table to compare."));
        return false;
    }
    Services::SavedComparison saved =
        m_comparison ? *m_comparison : Services::SavedComparison{*m_source, *m_target, {}, {}, {}, {}};
    saved.Source = *m_source;
    saved.Target = *m_target;
    if (!m_tables.IsEmpty()) {
        saved.Include = m_compareNewTables ? QStringList() : ticked;
        saved.Exclude = m_compareNewTables ? unticked : QStringList();
        if (const std::optional<QString> problem = PatternProblem(saved.Include, saved.Exclude)) {
            SetError(problem);
            return false;
        }
    }
    SetResult(std::move(saved));
    SetError(std::nullopt);
    return true;
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
