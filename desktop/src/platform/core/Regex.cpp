#include "platform/core/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace Tessary::Platform::Core {

namespace {

const pcre2_code* CodeOf(const std::shared_ptr<const void>& code)
{
    return static_cast<const pcre2_code*>(code.get());
}

QString ErrorText(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, std::size(buffer));
    if (length < 0)
        return QStringLiteral("error %1").arg(code);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

int CaptureCount(const pcre2_code* code)
{
    uint32_t count = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &count);
    return static_cast<int>(count);
}

int GroupNumber(const pcre2_code* code, const QString& name)
{
    return pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name.utf16()));
}

struct MatchContextDeleter {
    void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};

// One search's match data and limits; pcre2_code itself is shared read-only between threads.
class Matcher {
public:
    Matcher(const pcre2_code* code, const RegexOptions& options, const QString& pattern)
        : m_code(code), m_pattern(pattern), m_data(pcre2_match_data_create_from_pattern(code, nullptr)),
          m_context(pcre2_match_context_create(nullptr))
    {
        if (!m_data || !m_context)
            throw RegexMatchException(QStringLiteral("The regular expression could not get memory to match."));
        if (options.MatchLimit > 0)
            pcre2_set_match_limit(m_context.get(), options.MatchLimit);
        pcre2_set_heap_limit(m_context.get(), options.HeapLimitKiB);
    }

    // True on a match, false on none; a limit or engine failure throws.
    bool Run(const QString& text, PCRE2_SIZE start, uint32_t flags)
    {
        const int rc = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(text.utf16()),
                                   static_cast<PCRE2_SIZE>(text.size()), start, flags, m_data.get(), m_context.get());
        if (rc == PCRE2_ERROR_NOMATCH)
            return false;
        if (rc < 0)
            throw RegexMatchException(QStringLiteral("Matching the regular expression \"%1\" stopped: %2.")
                                          .arg(m_pattern, ErrorText(rc)));
        return true;
    }

    const PCRE2_SIZE* Offsets() const { return pcre2_get_ovector_pointer(m_data.get()); }
    uint32_t Pairs() const { return pcre2_get_ovector_count(m_data.get()); }

private:
    const pcre2_code* m_code;
    const QString& m_pattern;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> m_data;
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> m_context;
};

} // namespace

RegexMatch Regex::MakeMatch(const QString& text, const void* matcher) const
{
    const auto& m = *static_cast<const Matcher*>(matcher);
    RegexMatch match;
    match.m_text = text;
    match.m_code = m_code;
    const PCRE2_SIZE* ovector = m.Offsets();
    match.m_offsets.reserve(2 * m.Pairs());
    for (uint32_t i = 0; i < 2 * m.Pairs(); ++i)
        match.m_offsets.append(ovector[i] == PCRE2_UNSET ? -1 : static_cast<qsizetype>(ovector[i]));
    return match;
}

qsizetype RegexMatch::Start(int number) const
{
    return number >= 0 && 2 * number < m_offsets.size() ? m_offsets[2 * number] : -1;
}

qsizetype RegexMatch::End(int number) const
{
    return number >= 0 && 2 * number + 1 < m_offsets.size() ? m_offsets[2 * number + 1] : -1;
}

bool RegexMatch::Matched(int number) const
{
    return Start(number) >= 0;
}

QString RegexMatch::Group(int number) const
{
    const qsizetype start = Start(number);
    return start < 0 ? QString() : m_text.mid(start, End(number) - start);
}

QString RegexMatch::Group(const QString& name) const
{
    return Group(GroupNumber(CodeOf(m_code), name));
}

namespace {

std::shared_ptr<const void> Compile(const QString& pattern, uint32_t flags)
{
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    // "." and "$" treat only line feed as a line break, whatever PCRE2 was built with.
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), pattern.size(), flags, &error,
                                     &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code)
        throw ArgumentException(QStringLiteral("The regular expression \"%1\" is not valid at position %2: %3.")
                                    .arg(pattern)
                                    .arg(errorOffset)
                                    .arg(ErrorText(error)),
                                QStringLiteral("pattern"));
    return std::shared_ptr<const void>(code, [](const void* c) {
        pcre2_code_free(static_cast<pcre2_code*>(const_cast<void*>(c)));
    });
}

} // namespace

Regex::Regex(const QString& pattern, RegexOptions options) : m_pattern(pattern), m_options(options)
{
    uint32_t flags = PCRE2_UCP;
    if (options.IgnoreCase)
        flags |= PCRE2_CASELESS;
    if (options.SingleLine)
        flags |= PCRE2_DOTALL;
    if (options.MultiLine)
        flags |= PCRE2_MULTILINE;
    m_code = Compile(pattern, flags | PCRE2_UTF);
    // For texts holding a lone surrogate, which UTF mode refuses: the same pattern over code units.
    m_unitsCode = Compile(pattern, flags);
}

const void* Regex::CodeFor(const QString& text, std::uint32_t& flags) const
{
    // Checked once here, so PCRE2 need not re-check the whole text at every match of a long one.
    if (QStringView(text).isValidUtf16()) {
        flags = PCRE2_NO_UTF_CHECK;
        return m_code.get();
    }
    flags = 0;
    return m_unitsCode.get();
}

void Regex::ForEachMatch(const QString& text, const std::function<void(const RegexMatch&)>& onMatch) const
{
    uint32_t base = 0;
    Matcher matcher(static_cast<const pcre2_code*>(CodeFor(text, base)), m_options, m_pattern);
    const PCRE2_SIZE length = static_cast<PCRE2_SIZE>(text.size());
    PCRE2_SIZE start = 0;
    uint32_t flags = 0;
    while (start <= length) {
        if (!matcher.Run(text, start, base | flags)) {
            if (flags == 0)
                return;
            // No non-empty match where the empty one was: step over one character and search on.
            flags = 0;
            const bool pair = start + 1 < length && QChar::isHighSurrogate(text[start].unicode()) &&
                              QChar::isLowSurrogate(text[start + 1].unicode());
            start += pair ? 2 : 1;
            continue;
        }
        onMatch(MakeMatch(text, &matcher));
        const PCRE2_SIZE matchStart = matcher.Offsets()[0];
        const PCRE2_SIZE matchEnd = matcher.Offsets()[1];
        // \K can put the end before the start; never search backwards.
        start = std::max(matchEnd, matchStart);
        flags = matchEnd == matchStart ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
    }
}

bool Regex::IsMatch(QStringView text) const
{
    return Match(text.toString()).has_value();
}

std::optional<RegexMatch> Regex::Match(const QString& text, qsizetype start) const
{
    if (start < 0 || start > text.size())
        throw ArgumentException(QStringLiteral("The start lies outside the text."), QStringLiteral("start"));
    uint32_t base = 0;
    Matcher matcher(static_cast<const pcre2_code*>(CodeFor(text, base)), m_options, m_pattern);
    if (!matcher.Run(text, static_cast<PCRE2_SIZE>(start), base))
        return std::nullopt;
    return MakeMatch(text, &matcher);
}

QList<RegexMatch> Regex::Matches(const QString& text) const
{
    QList<RegexMatch> all;
    ForEachMatch(text, [&](const RegexMatch& m) { all.append(m); });
    return all;
}

QString Regex::Replace(const QString& text, const std::function<QString(const RegexMatch&)>& evaluator) const
{
    QString out;
    qsizetype copied = 0;
    bool any = false;
    ForEachMatch(text, [&](const RegexMatch& m) {
        // A match ending before it starts (\K) replaces nothing it cannot own.
        if (m.Index() < copied)
            return;
        out += QStringView(text).mid(copied, m.Index() - copied);
        out += evaluator(m);
        copied = m.Index() + std::max<qsizetype>(m.Length(), 0);
        any = true;
    });
    if (!any)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

QString Regex::Replace(const QString& text, const QString& replacementTemplate) const
{
    // Parsed once: literal runs and group references, so each match only copies.
    struct Part {
        QString literal;
        int group = -1;
    };
    const pcre2_code* code = CodeOf(m_code);
    const int groups = CaptureCount(code);
    QList<Part> parts;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty())
            parts.append(Part{literal, -1});
        literal.clear();
    };
    const QString& t = replacementTemplate;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != u'$' || i + 1 >= t.size()) {
            literal += t[i];
            continue;
        }
        const QChar next = t[i + 1];
        if (next == u'$') {
            literal += u'$';
            ++i;
        } else if (next == u'&') {
            flush();
            parts.append(Part{{}, 0});
            ++i;
        } else if (next == u'{') {
            const qsizetype close = t.indexOf(u'}', i + 2);
            const QString name = close < 0 ? QString() : t.mid(i + 2, close - i - 2);
            bool isNumber = false;
            const int number = name.toInt(&isNumber);
            const int group = name.isEmpty() ? -1 : isNumber ? (number <= groups ? number : -1) : GroupNumber(code, name);
            if (close < 0 || group < 0) {
                literal += u'$';
                continue;
            }
            flush();
            parts.append(Part{{}, group});
            i = close;
        } else if (next.isDigit()) {
            // The longest run of digits that still names an existing group.
            int number = -1;
            qsizetype end = i + 1;
            int value = 0;
            for (qsizetype j = i + 1; j < t.size() && t[j].isDigit() && t[j].unicode() < 0x80; ++j) {
                value = value * 10 + (t[j].unicode() - u'0');
                if (value > groups)
                    break;
                number = value;
                end = j + 1;
            }
            if (number < 0) {
                literal += u'$';
                continue;
            }
            flush();
            parts.append(Part{{}, number});
            i = end - 1;
        } else {
            literal += u'$';
        }
    }
    flush();

    return Replace(text, [&](const RegexMatch& m) {
        QString piece;
        for (const Part& part : parts)
            piece += part.group < 0 ? part.literal : m.Group(part.group);
        return piece;
    });
}

QString Regex::Escape(QStringView text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': case u'*': case u'+': case u'?': case u'|': case u'{': case u'[': case u'(': case u')':
        case u'^': case u'$': case u'.': case u'#':
            out += u'\\';
            out += c;
            break;
        case u' ': out += QStringLiteral("\\ "); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\f': out += QStringLiteral("\\f"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace Tessary::Platform::Core
