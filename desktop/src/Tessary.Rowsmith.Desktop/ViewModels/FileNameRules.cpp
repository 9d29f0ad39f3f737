/*
 * Checks a name one UTF-16 unit at a time and stops at the first forbidden one; an empty name
 * passes.
 */
#include "Tessary.Rowsmith.Desktop/ViewModels/FileNameRules.h"

namespace Tessary::Rowsmith::Desktop::ViewModels::FileNameRules {

bool PlatformForbids(QChar c)
{
    return c == QChar(u'\0') || c == u'/';
}

bool HasForbidden(QStringView name)
{
    for (QChar c : name)
        if (PlatformForbids(c))
            return true;
    return false;
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels::FileNameRules
