#include "foundation/Diagnostics/ScrubPatterns.h"
#include "foundation/Diagnostics/SecretScrubber.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using Tessary::Core::Diagnostics::SecretScrubber;
namespace ScrubPatterns = Tessary::Core::Diagnostics::ScrubPatterns;
using Tessary::Platform::Core::Regex;
using Tessary::Platform::Core::RegexOptions;

namespace {

struct Case {
    const char* name;
    QString text;
    QString expected;
};

const QList<Case>& Cases()
{
    static const QList<Case> cases{
        {"no secret", u"Comparing dbo.Orders (3 of 10)"_s, u"Comparing dbo.Orders (3 of 10)"_s},
        {"authorization basic", u"Authorization: Basic dXNlcjpwYXNz"_s, u"Authorization: ***"_s},
        {"authorization bearer keeps no scheme", u"Authorization: Bearer abc.def, next"_s, u"Authorization: ***, next"_s},
        {"authorization scheme word alone", u"authorization=Bearer"_s, u"authorization=***"_s},
        {"lower-case bearer", u"sent bearer abc.def-ghi~x+/y== ok"_s, u"sent Bearer *** ok"_s},
        {"web token alone", u"failed with eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.abc-_def"_s, u"failed with ***"_s},
        {"web token short first part", u"eyJab.eyJzdWIiOi.x"_s, u"eyJab.eyJzdWIiOi.x"_s},
        {"web token short second part", u"eyJhbGciOi.abcd.xyz"_s, u"eyJhbGciOi.abcd.xyz"_s},
        {"url password", u"https://user:hunter2@example.com/db"_s, u"https://user:***@example.com/db"_s},
        {"connection string", u"Server=db1;User Id=admin;Password=p@ss;AccountKey=Zm9v+/==;SharedAccessSignature=sv2020sig"_s,
         u"Server=db1;User Id=admin;Password=***;AccountKey=***;SharedAccessSignature=***"_s},
        {"quoted value with a semicolon", u"Password=\"a;b\";Server=x"_s, u"Password=***;Server=x"_s},
        {"single-quoted value with spaces", u"pwd = 'x y' rest"_s, u"pwd = *** rest"_s},
        {"query string", u"?code=abc&state=1&client_secret=s&sig=zz"_s, u"?code=***&state=1&client_secret=***&sig=***"_s},
        {"json client secret with spaces", u"{\"clientSecret\" : \"abc\", \"password\": 5}"_s,
         u"{\"clientSecret\":\"***\", \"password\": 5}"_s},
        {"json name kept as written, escapes inside", u"{\"Value\":\"a\\\"b\", \"other\":\"x\"}"_s,
         u"{\"Value\":\"***\", \"other\":\"x\"}"_s},
        {"word boundary is Unicode", u"éPassword=x and é Password=y"_s, u"éPassword=x and é Password=***"_s},
        {"duplicate key", u"Cannot insert duplicate key in object 'dbo.T'. The duplicate key value is (42, O'Brien).\r\n"
                          u"The statement has been terminated."_s,
         u"Cannot insert duplicate key in object 'dbo.T'. The duplicate key value is (...).\r\n"
         u"The statement has been terminated."_s},
        {"two duplicate keys", u"A: The duplicate key value is (1). B: The duplicate key value is (2\n). C"_s,
         u"A: The duplicate key value is (...). C"_s},
        {"duplicate key without its end", u"The duplicate key value is (1"_s, u"The duplicate key value is (1"_s},
        {"truncation", u"column 'Name'. Truncated value: 'Secret name'."_s, u"column 'Name'. Truncated value: '...'."_s},
        {"conversion", u"Conversion failed when converting the nvarchar value 'abc' to data type int."_s,
         u"Conversion failed when converting the nvarchar value '...' to data type int."_s},
        {"text with a lone surrogate", u"Password=x"_s + QChar(0xD800) + u"; bearer abc é"_s, u"Password=***; Bearer *** é"_s},
        {"conversion with a Unicode type word", u"converting the ñtype value 'x' to"_s,
         u"converting the ñtype value '...' to"_s},
    };
    return cases;
}

// The nine patterns exactly as documented, before they were made possessive, each under the name
// of the rewrite that carries it.
struct Documented {
    const char* name;
    Regex regex;
    QString replacement;
};

QList<Documented> DocumentedPatterns()
{
    const RegexOptions i{.IgnoreCase = true};
    const RegexOptions s{.SingleLine = true};
    return {
        {"AuthorizationHeader", Regex(uR"((?<name>\bAuthorization\s*[:=]\s*)(?:Bearer\s+|Basic\s+)?[^\s,;]+)"_s, i), u"${name}***"_s},
        {"BearerToken", Regex(uR"(\bBearer\s+[A-Za-z0-9\-._~+/]+=*)"_s, i), u"Bearer ***"_s},
        {"WebToken", Regex(uR"(\beyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]*)"_s), u"***"_s},
        {"UrlPassword", Regex(uR"((?<start>://[^/\s:@]+:)[^@\s/]+@)"_s), u"${start}***@"_s},
        {"JsonSecret", Regex(uR"re("(?<key>password|pwd|secret|clientSecret|client_secret|token|accessToken|access_token|refreshToken|refresh_token|id_token|apiKey|api_key|value)"\s*:\s*"(?:[^"\\]|\\.)*")re"_s, i),
         uR"re("${key}":"***")re"_s},
        {"KeyValueSecret", Regex(uR"((?<key>\b(?:password|pwd|account\s?key|shared\s?access\s?key|shared\s?access\s?signature|client\s?secret|client_secret|access\s?token|access_token|refresh\s?token|refresh_token|id_token|api\s?key|api_key|token|secret|sig|code)\s*=\s*)(?:"[^"]*"|'[^']*'|[^;\s&"',]+))"_s, i),
         u"${key}***"_s},
        {"DuplicateKey", Regex(uR"(The duplicate key value is \(.*\)\.)"_s, s), u"The duplicate key value is (...)."_s},
        {"TruncatedValue", Regex(uR"(Truncated value: '.*'\.)"_s, s), u"Truncated value: '...'."_s},
        {"ConvertedValue", Regex(uR"(converting the (?<type>\w+) value '.*' to)"_s, s), u"converting the ${type} value '...' to"_s},
    };
}

const ScrubPatterns::Rewrite* RewriteNamed(const char* name)
{
    for (const QList<ScrubPatterns::Rewrite>* list : {&ScrubPatterns::Secrets(), &ScrubPatterns::SqlValues()})
        for (const ScrubPatterns::Rewrite& rewrite : *list)
            if (qstrcmp(rewrite.Name, name) == 0)
                return &rewrite;
    return nullptr;
}

} // namespace

TEST(SecretScrubber, MasksEachKindOfSecret)
{
    for (const Case& c : Cases())
        EXPECT_EQ(SecretScrubber::Scrub(c.text), c.expected) << c.name;
    EXPECT_EQ(SecretScrubber::Scrub(std::nullopt), QString());
    EXPECT_EQ(SecretScrubber::Scrub(QString()), QString());
}

TEST(SecretScrubber, PossessiveFormsMatchWhatTheDocumentedPatternsMatch)
{
    QStringList texts;
    for (const Case& c : Cases())
        texts << c.text;
    texts << u"Authorization : Bearer ;x"_s << u"Authorization:Basic"_s << u"Bearer  ==="_s
          << u"\"token\" :\"unclosed"_s << u"\"pwd\":\"a\\\nb\""_s << u"password =\"open;x"_s
          << u"account key='k' shared access key=v"_s << u"x://u:p:q@h x://u@h ftp://a:b/c@d"_s
          << u"converting the int value 'a' to converting the bit value 'b' to"_s
          << u"Truncated value: 'a'. and Truncated value: 'b"_s;
    for (const Documented& documented : DocumentedPatterns()) {
        const ScrubPatterns::Rewrite* ours = RewriteNamed(documented.name);
        ASSERT_NE(ours, nullptr) << documented.name << " is kept";
        EXPECT_EQ(ours->Replacement, documented.replacement) << documented.name;
        for (const QString& text : texts)
            EXPECT_EQ(ours->Expression.Replace(text, ours->Replacement).toStdString(),
                      documented.regex.Replace(text, documented.replacement).toStdString())
                << documented.name;
    }
}

TEST(SecretScrubber, TheDocumentedPatternsKeepTheirOrder)
{
    QStringList order;
    for (const QList<ScrubPatterns::Rewrite>* list : {&ScrubPatterns::Secrets(), &ScrubPatterns::SqlValues()})
        for (const ScrubPatterns::Rewrite& rewrite : *list)
            order << QString::fromLatin1(rewrite.Name);
    qsizetype last = -1;
    for (const Documented& documented : DocumentedPatterns()) {
        const qsizetype at = order.indexOf(QString::fromLatin1(documented.name));
        EXPECT_GT(at, last) << documented.name;
        last = at;
    }
}

TEST(SecretScrubber, WithoutSqlValuesLeavesSecretsAlone)
{
    EXPECT_EQ(SecretScrubber::WithoutSqlValues(u"Password=x. Truncated value: 'v'."_s),
              u"Password=x. Truncated value: '...'."_s);
    EXPECT_EQ(SecretScrubber::WithoutSqlValues(QString()), QString());
}

TEST(SecretScrubber, LargeTextsStayMaskedAndFinish)
{
    QString filler;
    while (filler.size() < 512 * 1024)
        filler += u"row 12345 of dbo.Orders compared; "_s;
    const QString big = filler + u"Password=hunter2;"_s + filler + u" eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig"_s;
    const QString scrubbed = SecretScrubber::Scrub(big);
    EXPECT_FALSE(scrubbed.contains(u"hunter2"_s));
    EXPECT_FALSE(scrubbed.contains(u"eyJhbGci"_s));
    EXPECT_TRUE(scrubbed.contains(u"Password=***;"_s));
    EXPECT_EQ(scrubbed, filler + u"Password=***;"_s + filler + u" ***"_s) << "only the secrets changed";

    // Texts shaped to make backtracking patterns explode: they finish, unmasked where nothing matches.
    const struct { const char* name; QString unit; } hostile[] = {
        {"open duplicate keys", u"The duplicate key value is ("_s},
        {"open truncations", u"Truncated value: '"_s},
        {"open conversions", u"converting the int value '"_s},
        {"authorization runs", u"Authorization:    "_s},
        {"url starts", u"://user:"_s},
        {"json member without end", u"\"password\":\"\\x"_s},
        {"key without value", u"password = "_s},
        {"open quoted values", u"Password=\"x"_s},
        {"open braced values", u"PWD={x"_s},
        {"colon keys", u"token: "_s},
        {"apostrophe members without end", u"'token': '\\x"_s},
        {"url passwords with many @", u"://u:p@"_s},
    };
    for (const auto& h : hostile) {
        QString text;
        while (text.size() < 1024 * 1024)
            text += h.unit;
        const QString out = SecretScrubber::Scrub(text);
        EXPECT_NE(out, SecretScrubber::MaskedText()) << h.name << ": masked, so a pattern failed to finish";
    }
}

TEST(SecretScrubber, AMatchThatCannotFinishMasksTheWholeText)
{
    const QList<ScrubPatterns::Rewrite> failing{
        {"harmless", Regex(u"x"_s), u"y"_s},
        {"explosive", Regex(u"^(a+)+$"_s, {.MatchLimit = 10000}), u"z"_s},
    };
    EXPECT_EQ(ScrubPatterns::ApplyAll(QString(40, u'a') + u'!', failing), std::nullopt);
    EXPECT_EQ(ScrubPatterns::ApplyAll(u"xa"_s, failing), u"ya"_s);
    EXPECT_FALSE(SecretScrubber::MaskedText().contains(u"a"_s + u"!"_s));
}

TEST(SecretScrubber, ManyThreadsAtOnceFromFirstUse)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                for (const Case& c : Cases())
                    if (SecretScrubber::Scrub(c.text) != c.expected)
                        ++wrong;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

namespace {

// Every secret below is built from these pieces (and ; " ' @ { } and spaces between them), so a
// piece in the output is a part of a secret that survived.
const QStringList SecretPieces{u"Zq7"_s, u"Vx9"_s, u"Kj3"_s, u"Wm5"_s, u"Pt2"_s, u"Rb8"_s};

struct Form {
    const char* name;
    QString text;
    QString expected;
};

const QList<Form>& Forms()
{
    static const QList<Form> forms{
        {"doubled double quotes", u"Server=db1;Password=\"Zq7\"\"Vx9;Kj3 {Wm5} @Pt2\";Encrypt=true"_s,
         u"Server=db1;Password=***;Encrypt=true"_s},
        {"doubled apostrophes", u"Server=db1;pwd = 'Zq7''Vx9;Kj3 \"{Wm5}\" @Pt2' rest"_s, u"Server=db1;pwd = *** rest"_s},
        {"braces", u"Driver={ODBC Driver 18};PWD={Zq7;Vx9}}Kj3 \"Wm5' @Pt2};UID=sa"_s, u"Driver={ODBC Driver 18};PWD=***;UID=sa"_s},
        {"unquoted with spaces up to a semicolon", u"Server=db1;Password=Zq7 Vx9 K\"j3 @Wm5 {Pt2};User Id=sa"_s,
         u"Server=db1;Password=***;User Id=sa"_s},
        {"unquoted up to the line end", u"AccountKey=Zq7 Vx9 @Kj3 'Wm5' {Pt2}\r\nnext line"_s, u"AccountKey=***\r\nnext line"_s},
        {"unterminated quote up to the line end", u"Password=\"Zq7;Vx9 @Kj3\nnext line"_s, u"Password=***\nnext line"_s},
        {"unterminated brace up to the line end", u"PWD={Zq7;Vx9 @Kj3\nnext line"_s, u"PWD=***\nnext line"_s},
        {"key colon value", u"password: Zq7 Vx9 @Kj3 {Wm5}\nnext line"_s, u"password: ***\nnext line"_s},
        {"key colon quoted value", u"client secret: \"Zq7\"\"Vx9;Kj3 @Wm5 {Pt2}\"; next"_s, u"client secret: ***; next"_s},
        {"key colon braced value", u"api_key : {Zq7;Vx9 \"@Kj3\"}; next"_s, u"api_key : ***; next"_s},
        {"url password holding @", u"open https://sa:Zq7@Vx9;Kj3{Wm5}\"'Pt2@db.example.com/x failed"_s,
         u"open https://sa:***@db.example.com/x failed"_s},
        {"apostrophe json member", u"{'refresh_token': '0.Zq7;Vx9 \"@Kj3\" {Wm5}\\'Pt2', 'user': 'ann'}"_s,
         u"{'refresh_token':'***', 'user': 'ann'}"_s},
        {"apostrophe json name with a double-quoted value", u"{'password': \"it's Zq7;Vx9 @{Kj3}\", 'n': 1}"_s,
         u"{'password':'***', 'n': 1}"_s},
        {"query string keeps its other parameters", u"GET /?code=Zq7&state=s-1&sig=Vx9 HTTP/1.1"_s,
         u"GET /?code=***&state=s-1&sig=*** HTTP/1.1"_s},
    };
    return forms;
}

} // namespace

TEST(SecretScrubber, NoPartOfASecretSurvivesInAnyForm)
{
    for (const Form& form : Forms()) {
        const QString scrubbed = SecretScrubber::Scrub(form.text);
        EXPECT_EQ(scrubbed.toStdString(), form.expected.toStdString()) << form.name;
        for (const QString& piece : SecretPieces)
            EXPECT_FALSE(scrubbed.contains(piece, Qt::CaseInsensitive)) << form.name << ": " << piece.toStdString();
    }
}

TEST(SecretScrubber, TheFormsReportedAsLeakingAreMaskedWhole)
{
    const struct {
        QString text;
        QString expected;
    } reported[] = {
        {u"Password=\"p4\"\"ss;w0rd\""_s, u"Password=***"_s},
        {u"PWD={p4ss;w0rd}"_s, u"PWD=***"_s},
        {u"Password=correct horse battery"_s, u"Password=***"_s},
        {u"https://sa:p4ss@w0rd@db.example.com"_s, u"https://sa:***@db.example.com"_s},
        {u"{'refresh_token': '0.AXoA'}"_s, u"{'refresh_token':'***'}"_s},
        {u"password: hunter2"_s, u"password: ***"_s},
    };
    for (const auto& r : reported)
        EXPECT_EQ(SecretScrubber::Scrub(r.text).toStdString(), r.expected.toStdString());
}
