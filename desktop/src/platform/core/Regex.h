#pragma once

#include "platform/core/Exceptions.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Regular expressions over QString (PCRE2, UTF-16) with the dialect the program's patterns use:
// named groups (?<name>…), and \w, \d, \s, \b covering all of Unicode (PCRE2_UCP). A text holding a
// lone surrogate is matched code unit by code unit (its other characters beyond U+FFFF then count
// as two units each) instead of being refused.
//
//   static const Regex url(u"(?<start>://[^/\\s:@]+:)[^@\\s/]+@"_s);
//   QString safe = url.Replace(text, u"${start}***@"_s);       // throws RegexMatchException
//
// A match that breaches the limits is reported as RegexMatchException, never as "no match", so a
// caller that must not let text through can fail closed. Compiled once, a Regex may be used from
// any number of threads at once.
namespace Tessary::Platform::Core {

// Matching could not finish: a limit was reached or the engine failed. Nothing was decided.
class RegexMatchException : public Exception {
public:
    using Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Core.RegexMatchException")
};

struct RegexOptions {
    bool IgnoreCase = false;
    // "." also matches line breaks.
    bool SingleLine = false;
    // "^" and "$" also match at line starts and ends.
    bool MultiLine = false;
    // Most backtracking steps of one match attempt (PCRE2's match limit); 0 keeps PCRE2's default.
    quint32 MatchLimit = 0;
    // Most memory one match attempt may use for backtracking, in KiB.
    quint32 HeapLimitKiB = 256 * 1024;
};

// One match: positions are in UTF-16 code units of the searched text.
class RegexMatch {
public:
    qsizetype Index() const { return Start(0); }
    qsizetype Length() const { return End(0) - Start(0); }
    QString Value() const { return Group(0); }
    // The group's text; empty when the group took no part in the match or does not exist.
    QString Group(int number) const;
    QString Group(const QString& name) const;
    // Whether the group took part in the match.
    bool Matched(int number) const;

private:
    friend class Regex;
    qsizetype Start(int number) const;
    qsizetype End(int number) const;

    QString m_text;
    QList<qsizetype> m_offsets; // start, end per group; -1 when unset
    std::shared_ptr<const void> m_code;
};

class Regex {
public:
    // Compiles the pattern; ArgumentException (naming the position) when it is not valid.
    explicit Regex(const QString& pattern, RegexOptions options = {});

    const QString& Pattern() const noexcept { return m_pattern; }

    bool IsMatch(QStringView text) const;
    // The first match at or after start, or none.
    std::optional<RegexMatch> Match(const QString& text, qsizetype start = 0) const;
    // Every match left to right without overlap.
    QList<RegexMatch> Matches(const QString& text) const;

    // Replaces every match. The template takes ${name} and ${number} for a group's text, $number
    // (digits), $& for the whole match and $$ for one "$"; a "$" in any other use, or naming a group
    // the pattern lacks, stands for itself.
    QString Replace(const QString& text, const QString& replacementTemplate) const;
    QString Replace(const QString& text, const std::function<QString(const RegexMatch&)>& evaluator) const;

    // The text with every character that has a meaning in a pattern escaped, so that it stands for
    // itself: \ * + ? | { [ ( ) ^ $ . # with a backslash, white space as \t \n \f \r and "\ ".
    static QString Escape(QStringView text);

private:
    const void* CodeFor(const QString& text, std::uint32_t& flags) const;
    RegexMatch MakeMatch(const QString& text, const void* matcher) const;
    void ForEachMatch(const QString& text, const std::function<void(const RegexMatch&)>& onMatch) const;

    QString m_pattern;
    RegexOptions m_options;
    std::shared_ptr<const void> m_code;
    std::shared_ptr<const void> m_unitsCode;
};

} // namespace Tessary::Platform::Core
