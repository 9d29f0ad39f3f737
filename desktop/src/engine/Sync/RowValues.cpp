#include "engine/Sync/RowValues.h"

#include "engine/RowStream.h"

namespace Tessary::Rowsmith {

DataValue RowValues::At(int i) const
{
    return m_row != nullptr ? (*m_row)[i] : m_merged->Value(i, m_target);
}

} // namespace Tessary::Rowsmith
