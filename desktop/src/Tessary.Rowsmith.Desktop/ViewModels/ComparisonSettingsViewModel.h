#pragma once

#include "Tessary.Rowsmith.Desktop/Services/SavedComparison.h"
#include "engine/DataMatch.h"
#include "platform/mvvm/ViewModelBase.h"

#include <memory>
#include <optional>

namespace Tessary::Rowsmith::Desktop::Services {
class RowsmithServices;
}

namespace Tessary::Rowsmith::Desktop::ViewModels {

// The comparison editor: made with the comparison to edit (none for a new one) and the match of
// its last compare (none when nothing was compared); Result is the comparison the user saved.
class ComparisonSettingsViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    ComparisonSettingsViewModel(Services::RowsmithServices& services, std::optional<Services::SavedComparison> comparison,
                                std::shared_ptr<const DataMatch> match, QObject* parent = nullptr);

    Services::RowsmithServices& Bag() const { return m_services; }
    const std::optional<Services::SavedComparison>& Comparison() const { return m_comparison; }
    const std::shared_ptr<const DataMatch>& KnownMatch() const { return m_match; }

    const std::optional<Services::SavedComparison>& Result() const { return m_result; }
    void SetResult(std::optional<Services::SavedComparison> value) { SetProperty(m_result, std::move(value), "Result"); }

private:
    Services::RowsmithServices& m_services;
    std::optional<Services::SavedComparison> m_comparison;
    std::shared_ptr<const DataMatch> m_match;
    std::optional<Services::SavedComparison> m_result;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
