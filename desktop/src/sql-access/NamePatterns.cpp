#include "sql-access/NamePatterns.h"

#include "platform/core/OrdinalText.h"

#include <algorithm>
#include <vector>

namespace Tessary::Sql {

namespace OrdinalText = Platform::Core::OrdinalText;

WildcardPattern::WildcardPattern(QStringView pattern) : m_pattern(pattern.trimmed().toString()) {}

bool WildcardPattern::Matches(QStringView name) const
{
    // Dynamic programming over pattern prefixes: reachable[j] is whether the name read so far
    // matches the first j pattern units. Linear in the product of the lengths, with no backtracking
    // blow-up, so no time limit is needed.
    const qsizetype m = m_pattern.size();
    std::vector<char> reachable(size_t(m) + 1, 0), next(size_t(m) + 1, 0);
    reachable[0] = 1;
    for (qsizetype j = 1; j <= m && m_pattern[j - 1] == QLatin1Char('*'); ++j)
        reachable[size_t(j)] = 1;

    for (const QChar c : name) {
        const bool lineFeed = c == QLatin1Char('\n');
        const char16_t upper = OrdinalText::UpperUnit(c.unicode());
        std::fill(next.begin(), next.end(), 0);
        for (qsizetype j = 1; j <= m; ++j) {
            const QChar p = m_pattern[j - 1];
            if (p == QLatin1Char('*'))
                next[size_t(j)] = next[size_t(j - 1)] || (!lineFeed && reachable[size_t(j)]);
            else if (p == QLatin1Char('?'))
                next[size_t(j)] = !lineFeed && reachable[size_t(j - 1)];
            else
                next[size_t(j)] = reachable[size_t(j - 1)] && OrdinalText::UpperUnit(p.unicode()) == upper;
        }
        reachable.swap(next);
    }
    return reachable[size_t(m)] != 0;
}

WildcardPattern NamePatterns::Wildcard(QStringView pattern)
{
    return WildcardPattern(pattern);
}

std::function<bool(QStringView)> NamePatterns::Keeps(const QList<QString>& include, const QList<QString>& exclude)
{
    std::vector<WildcardPattern> includes, excludes;
    for (const QString& pattern : include)
        includes.push_back(Wildcard(pattern));
    for (const QString& pattern : exclude)
        excludes.push_back(Wildcard(pattern));
    return [includes = std::move(includes), excludes = std::move(excludes)](QStringView name) {
        const auto matches = [name](const WildcardPattern& p) { return p.Matches(name); };
        if (!includes.empty() && std::none_of(includes.begin(), includes.end(), matches))
            return false;
        return std::none_of(excludes.begin(), excludes.end(), matches);
    };
}

} // namespace Tessary::Sql
