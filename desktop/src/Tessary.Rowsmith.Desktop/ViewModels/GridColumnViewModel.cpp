/*
 * Words a column's detail: a key column says only that, and a count is added just when it is above
 * zero, 1 taking "differs" and 1234 giving "1,234 differ".
 */
#include "Tessary.Rowsmith.Desktop/ViewModels/GridColumnViewModel.h"

#include "platform/core/InvariantNumber.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

QString GridColumnViewModel::Detail() const
{
    if (m_isKey)
        return QStringLiteral("key");
    if (m_changes <= 0)
        return QStringLiteral("source | target");
    return QStringLiteral("source | target, ") + Platform::Core::InvariantNumber::WithThousands(m_changes)
        + (m_changes == 1 ? QStringLiteral(" differs") : QStringLiteral(" differ"));
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
