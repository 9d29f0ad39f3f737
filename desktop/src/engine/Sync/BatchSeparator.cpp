#include "engine/Sync/BatchSeparator.h"

#include "engine/Sync/ScriptLines.h"

namespace Tessary::Rowsmith {

bool BatchSeparator::Matches(QStringView statement)
{
    for (QStringView line : ScriptLines::Split(statement))
        if (ScriptLines::IsBatchSeparator(line))
            return true;
    return false;
}

} // namespace Tessary::Rowsmith
