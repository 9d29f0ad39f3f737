/*
 * Wraps one saved comparison for display, building its texts from the stored value on each call.
 */
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonItemViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "platform/core/OrdinalText.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

ComparisonItemViewModel::ComparisonItemViewModel(Services::SavedComparison comparison, QObject* parent)
    : ViewModelBase(parent), m_comparison(std::move(comparison))
{
}

// Servers "db1" and "DB1" count as one, and then only the source is described, so a target with
// another sign-in or certificate setting does not show.
QString ComparisonItemViewModel::Description() const
{
    using Services::RowsmithServices;
    // Untrimmed on purpose: servers that differ only in blanks are shown as written.
    if (Platform::Core::OrdinalText::EqualsIgnoreCase(m_comparison.Source.Server, m_comparison.Target.Server))
        return RowsmithServices::Describe(m_comparison.Source);
    return RowsmithServices::Describe(m_comparison.Source) + QStringLiteral(" to ") +
           RowsmithServices::Describe(m_comparison.Target);
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
