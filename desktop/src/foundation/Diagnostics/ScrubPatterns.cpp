#include "foundation/Diagnostics/ScrubPatterns.h"

namespace Tessary::Core::Diagnostics::ScrubPatterns {

using Platform::Core::Regex;
using Platform::Core::RegexOptions;

// Each pattern is the documented one with possessive repeats (++, *+) wherever what follows can
// never be taken by the repeat, so the same texts match but no match can backtrack without bound.
// Patterns 7 to 9 add (*COMMIT) after their fixed opening: when the first opening in a text finds no
// closing after it, no later opening can either, so the search stops instead of retrying each one.

namespace {

// The names whose values pattern 5 masks in JSON members, and pattern 6 after "=".
QString JsonKeys()
{
    return QStringLiteral(R"(password|pwd|secret|clientSecret|client_secret|token|accessToken|)"
                          R"(access_token|refreshToken|refresh_token|id_token|apiKey|api_key|value)");
}

QString KeyValueKeys()
{
    return QStringLiteral(R"(password|pwd|account\s?+key|shared\s?+access\s?+key|)"
                          R"(shared\s?+access\s?+signature|client\s?+secret|client_secret|access\s?+token|)"
                          R"(access_token|refresh\s?+token|refresh_token|id_token|api\s?+key|api_key|token|)"
                          R"(secret|sig|code)");
}

// A key of pattern 6's with "=" or ":" on the same line, then the whole of its value as connection
// strings write it: quoted with the quote doubled inside, braced with "}" doubled inside, an opening
// without its close up to the line end, or unquoted up to the next ";" or the line end, spaces and
// all. Unquoted values after "?" or "&" are query parameters, which pattern 6 masks up to the next
// "&". One pattern, so that a value masked by one form is never read again by another.
QString WholeKeyValuePattern()
{
    const QString key = QStringLiteral(R"(\b(?:)") + KeyValueKeys() + QStringLiteral(R"()\h*+[:=]\h*+)");
    return QStringLiteral(R"((?|(?<key>)") + key +
           QStringLiteral(R"()(?:"(?:[^"]++|"")*+"|'(?:[^']++|'')*+'|\{(?:[^}]++|\}\})*+\}|["'{][^\r\n]*+))") +
           QStringLiteral(R"(|(?<key>(?<![?&]))") + key + QStringLiteral(R"()[^;\r\n]++))");
}

} // namespace

// Beside patterns 4, 5 and 6 stands one each that masks what that pattern leaves of a secret: after
// 4, the rest of a URL password up to its last "@" before the host; after 5, JSON-like members in
// apostrophes (as Python prints them); before 6, whole values after "=" or ":" (6 then finds "***").
const QList<Rewrite>& Secrets()
{
    static const RegexOptions ignoreCase{.IgnoreCase = true};
    static const QList<Rewrite> rewrites{
        {"AuthorizationHeader",
         Regex(QStringLiteral(R"((?<name>\bAuthorization\s*+[:=]\s*+)(?:Bearer\s++|Basic\s++)?[^\s,;]++)"), ignoreCase),
         QStringLiteral("${name}***")},
        {"BearerToken", Regex(QStringLiteral(R"(\bBearer\s++[A-Za-z0-9\-._~+/]++=*+)"), ignoreCase),
         QStringLiteral("Bearer ***")},
        {"WebToken", Regex(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]{5,}+\.[A-Za-z0-9_-]{5,}+\.[A-Za-z0-9_-]*+)")),
         QStringLiteral("***")},
        {"UrlPassword", Regex(QStringLiteral(R"((?<start>://[^/\s:@]++:)[^@\s/]++@)")), QStringLiteral("${start}***@")},
        // Backtracks only to the last "@" before the first "/", "?", "#" or white space.
        {"UrlPasswordToLastAt", Regex(QStringLiteral(R"((?<start>://[^/\s:@]++:)[^\s/?#]*@)")),
         QStringLiteral("${start}***@")},
        {"JsonSecret",
         Regex(QStringLiteral(R"re("(?<key>)re") + JsonKeys() + QStringLiteral(R"re()"\s*+:\s*+"(?:[^"\\]++|\\.)*+")re"),
               ignoreCase),
         QStringLiteral(R"re("${key}":"***")re")},
        {"ApostropheJsonSecret",
         Regex(QStringLiteral(R"re('(?<key>)re") + JsonKeys() +
                   QStringLiteral(R"re()'\s*+:\s*+(?:'(?:[^'\\]++|\\.)*+'|"(?:[^"\\]++|\\.)*+"))re"),
               ignoreCase),
         QStringLiteral("'${key}':'***'")},
        {"WholeKeyValueSecret", Regex(WholeKeyValuePattern(), ignoreCase), QStringLiteral("${key}***")},
        {"KeyValueSecret",
         Regex(QStringLiteral(R"((?<key>\b(?:)") + KeyValueKeys() +
                   QStringLiteral(R"()\s*+=\s*+)(?:"[^"]*+"|'[^']*+'|[^;\s&"',]++))"),
               ignoreCase),
         QStringLiteral("${key}***")},
    };
    return rewrites;
}

const QList<Rewrite>& SqlValues()
{
    static const RegexOptions singleLine{.SingleLine = true};
    static const QList<Rewrite> rewrites{
        {"DuplicateKey", Regex(QStringLiteral(R"(The duplicate key value is \((*COMMIT).*\)\.)"), singleLine),
         QStringLiteral("The duplicate key value is (...).")},
        {"TruncatedValue", Regex(QStringLiteral(R"(Truncated value: '(*COMMIT).*'\.)"), singleLine),
         QStringLiteral("Truncated value: '...'.")},
        {"ConvertedValue", Regex(QStringLiteral(R"(converting the (?<type>\w++) value '(*COMMIT).*' to)"), singleLine),
         QStringLiteral("converting the ${type} value '...' to")},
    };
    return rewrites;
}

std::optional<QString> ApplyAll(QString text, const QList<Rewrite>& rewrites)
{
    try {
        for (const Rewrite& rewrite : rewrites)
            text = rewrite.Expression.Replace(text, rewrite.Replacement);
        return text;
    } catch (...) {
        // A limit, a memory shortage or anything else: what was not checked must not pass.
        return std::nullopt;
    }
}

} // namespace Tessary::Core::Diagnostics::ScrubPatterns
