#pragma once

#include "Tessary.Rowsmith.Desktop/Services/SavedComparison.h"
#include "platform/mvvm/ViewModelBase.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

// One entry of the list of saved comparisons; it never changes once made.
class ComparisonItemViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    explicit ComparisonItemViewModel(Services::SavedComparison comparison, QObject* parent = nullptr);

    const Services::SavedComparison& Comparison() const { return m_comparison; }
    QString Name() const { return m_comparison.Name(); }
    // The source's description, then " to " and the target's when they are on other servers.
    QString Description() const;

private:
    Services::SavedComparison m_comparison;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
