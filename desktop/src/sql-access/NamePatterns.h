#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <functional>

namespace Tessary::Sql {

// One table-name wildcard: "*" any run of characters, "?" exactly one, every other character
// itself; letters match in any case; the whole name must match. Neither wildcard crosses a line
// feed.
class WildcardPattern {
public:
    explicit WildcardPattern(QStringView pattern);

    bool Matches(QStringView name) const;
    const QString& Pattern() const noexcept { return m_pattern; }

private:
    QString m_pattern; // trimmed
};

class NamePatterns {
public:
    static WildcardPattern Wildcard(QStringView pattern);

    // Kept when no include pattern is given or one matches, and no exclude pattern matches. Each
    // pattern is compiled once, here.
    static std::function<bool(QStringView)> Keeps(const QList<QString>& include, const QList<QString>& exclude);
};

} // namespace Tessary::Sql
