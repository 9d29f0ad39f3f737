#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

ComparisonSettingsViewModel::ComparisonSettingsViewModel(Services::RowsmithServices& services,
                                                         std::optional<Services::SavedComparison> comparison,
                                                         std::shared_ptr<const DataMatch> match, QObject* parent)
    : ViewModelBase(parent), m_services(services), m_comparison(std::move(comparison)), m_match(std::move(match))
{
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
