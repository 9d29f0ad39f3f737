/*
 * Turns text into a single line by copying ordinary characters and writing visible escapes for the
 * rest.
 */
#include "assistant/OneLine.h"

#include <algorithm>

namespace Tessary::Assistant {

namespace {

// U+2028 and U+2029 belong to separator categories, not to Other_Control, so they have to be named
// one by one.
bool Breaks(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

QString OneLine(QStringView text)
{
    if (std::none_of(text.begin(), text.end(), Breaks))
        return text.toString();
    QString line;
    line.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!Breaks(c)) {
            line += c;
            continue;
        }
        switch (c.unicode()) {
        case u'\n':
            line += QStringLiteral("\\n");
            break;
        case u'\r':
            line += QStringLiteral("\\r");
            break;
        case u'\t':
            line += QStringLiteral("\\t");
            break;
        default:
            line += QStringLiteral("\\u") + QStringLiteral("%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper();
        }
    }
    return line;
}

} // namespace Tessary::Assistant
