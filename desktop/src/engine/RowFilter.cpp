#include "engine/RowFilter.h"

#include "engine/RowsmithException.h"

namespace Tessary::Rowsmith {

std::optional<QString> RowFilter::Problem(const QString& where)
{
    int depth = 0;
    for (qsizetype i = 0; i < where.size(); ++i) {
        const QChar c = where[i];
        const QChar n = i + 1 < where.size() ? where[i + 1] : QChar();
        if (c == u'\'' || c == u'"' || c == u'[') {
            const qsizetype end = SkipQuoted(where, i, c == u'[' ? QChar(u']') : c);
            if (end < 0)
                return QStringLiteral("it opens ") + c + QStringLiteral(" and never closes it.");
            i = end;
        } else if (c == u';') {
            return QStringLiteral("it holds a ;, which would end the condition and start another statement.");
        } else if ((c == u'-' && n == u'-') || (c == u'/' && n == u'*')) {
            return QStringLiteral("it holds a comment, which would hide the rest of the query.");
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth < 0) {
            return QStringLiteral("it closes a bracket it never opened.");
        }
    }
    if (depth > 0)
        return QStringLiteral("it opens a bracket it never closes.");
    return std::nullopt;
}

void RowFilter::Check(const QString& table, const std::optional<QString>& where)
{
    if (!where || where->trimmed().isEmpty())
        return;
    if (const auto problem = Problem(*where))
        throw RowsmithException(QStringLiteral("The filter for ") + table + QStringLiteral(" can not be used: ") + *problem +
                                QStringLiteral(" Give one condition, such as Created >= '2024-01-01'."));
}

qsizetype RowFilter::SkipQuoted(const QString& text, qsizetype start, QChar close)
{
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        if (text[i] != close)
            continue;
        if (i + 1 < text.size() && text[i + 1] == close) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

} // namespace Tessary::Rowsmith
