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

QString SafeName(QStringView text)
{
    static constexpr QStringView refusedElsewhere = u"\\/:*?\"<>|";
    QString safe = text.toString();
    for (QChar& c : safe)
        if (PlatformForbids(c) || refusedElsewhere.contains(c))
            c = u'_';
    return safe;
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels::FileNameRules
