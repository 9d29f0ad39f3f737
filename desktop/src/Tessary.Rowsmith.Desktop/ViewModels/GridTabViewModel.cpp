/*
 * Maps each tab of the row grid to its caption and to the row states it covers. Differences joins
 * the three unequal states, so a row listed there also belongs to one of the narrower tabs. Both
 * switches leave Same to the return after them, which also answers for a value outside the enum.
 */
#include "Tessary.Rowsmith.Desktop/ViewModels/GridTabViewModel.h"

#include "platform/core/InvariantNumber.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

GridTabViewModel::GridTabViewModel(GridTab tab, qint64 count, QObject* parent)
    : ViewModelBase(parent), m_tab(tab), m_count(count)
{
}

QString GridTabViewModel::Label() const
{
    return Caption(m_tab) + QStringLiteral(" (") + Platform::Core::InvariantNumber::WithThousands(m_count) + u')';
}

QString GridTabViewModel::Caption(GridTab tab)
{
    switch (tab) {
    case GridTab::Differences:
        return QStringLiteral("Differences");
    case GridTab::Different:
        return QStringLiteral("Different");
    case GridTab::OnlyInSource:
        return QStringLiteral("Only in source");
    case GridTab::OnlyInTarget:
        return QStringLiteral("Only in target");
    case GridTab::Same:
        break;
    }
    return QStringLiteral("Same");
}

// The result is a set, so the order inside the braces carries no meaning.
QSet<RowState> GridTabViewModel::StatesOf(GridTab tab)
{
    switch (tab) {
    case GridTab::Differences:
        return {RowState::Different, RowState::OnlyInSource, RowState::OnlyInTarget};
    case GridTab::Different:
        return {RowState::Different};
    case GridTab::OnlyInSource:
        return {RowState::OnlyInSource};
    case GridTab::OnlyInTarget:
        return {RowState::OnlyInTarget};
    case GridTab::Same:
        break;
    }
    return {RowState::Same};
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
