#include "sql-access/NamePatterns.h"

#include "platform/core/OrdinalText.h"

#include <QSet>

#include <algorithm>
#include <memory>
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

namespace {

// A list of patterns: names without a wildcard are looked up by their upper-cased text, which
// matches exactly what WildcardPattern would (a whole-name match, case ignored unit by unit), so
// lists of thousands of plain names stay linear.
class PatternList {
public:
    explicit PatternList(const QList<QString>& patterns)
    {
        for (const QString& text : patterns) {
            WildcardPattern pattern = NamePatterns::Wildcard(text);
            const QString& trimmed = pattern.Pattern();
            if (trimmed.contains(QLatin1Char('*')) || trimmed.contains(QLatin1Char('?')))
                m_wildcards.push_back(std::move(pattern));
            else
                m_literals.insert(OrdinalText::ToUpper(trimmed));
        }
    }

    bool Empty() const { return m_wildcards.empty() && m_literals.isEmpty(); }

    bool Matches(QStringView name) const
    {
        if (!m_literals.isEmpty() && m_literals.contains(OrdinalText::ToUpper(name)))
            return true;
        return std::any_of(m_wildcards.begin(), m_wildcards.end(),
                           [name](const WildcardPattern& p) { return p.Matches(name); });
    }

private:
    std::vector<WildcardPattern> m_wildcards;
    QSet<QString> m_literals;
};

} // namespace

std::function<bool(QStringView)> NamePatterns::Keeps(const QList<QString>& include, const QList<QString>& exclude)
{
    auto includes = std::make_shared<const PatternList>(include);
    auto excludes = std::make_shared<const PatternList>(exclude);
    return [includes, excludes](QStringView name) {
        if (!includes->Empty() && !includes->Matches(name))
            return false;
        return !excludes->Matches(name);
    };
}

} // namespace Tessary::Sql
