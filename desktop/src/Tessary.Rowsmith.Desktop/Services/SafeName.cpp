/*
 * Replaces characters one for one in a copy, so the length never changes: "a/b:c" gives "a_b_c".
 */
#include "Tessary.Rowsmith.Desktop/Services/SafeName.h"

namespace Tessary::Rowsmith::Desktop::Services {

QString SafeName(QStringView text)
{
    static constexpr QStringView refused = u"\\/:*?\"<>|";
    QString safe = text.toString();
    for (QChar& c : safe)
        if (c.unicode() < 0x20 || refused.contains(c))
            c = u'_';
    return safe;
}

} // namespace Tessary::Rowsmith::Desktop::Services
