#include "Tessary.Rowsmith.Desktop/Views/SqlTokens.h"

#include "platform/core/OrdinalText.h"

#include <QSet>

namespace Tessary::Rowsmith::Desktop::Views {
namespace {

using Platform::Core::OrdinalText::ToUpper;

const QSet<QString>& KeywordSet()
{
    // Built once, on first use; upper case so a lookup needs only the upper-cased word.
    static const QSet<QString> words = [] {
        const char* const list[] = {
            // Statements and operators
            "ALTER", "AND", "AS", "BEGIN", "CAST", "CHECK", "COMMIT", "CONSTRAINT", "CONVERT", "DELETE", "DISABLE",
            "ENABLE", "FROM", "GO", "IF", "INSERT", "INTO", "IS", "NOCHECK", "NOT", "NULL", "OFF", "ON", "OR",
            "ROLLBACK", "SET", "TABLE", "TRANSACTION", "TRIGGER", "UPDATE", "VALUES", "WHERE", "WITH",
            // SET options
            "ANSI_NULLS", "ANSI_PADDING", "ANSI_WARNINGS", "ARITHABORT", "CONCAT_NULL_YIELDS_NULL", "IDENTITY_INSERT",
            "NOCOUNT", "NOEXEC", "NUMERIC_ROUNDABORT", "QUOTED_IDENTIFIER", "XACT_ABORT",
            // Type names
            "BIGINT", "BINARY", "BIT", "CHAR", "DATE", "DATETIME", "DATETIME2", "DATETIMEOFFSET", "DECIMAL", "FLOAT",
            "GEOGRAPHY", "GEOMETRY", "HIERARCHYID", "IMAGE", "INT", "MONEY", "NCHAR", "NTEXT", "NUMERIC", "NVARCHAR",
            "REAL", "SMALLDATETIME", "SMALLINT", "SMALLMONEY", "SQL_VARIANT", "TEXT", "TIME", "TINYINT",
            "UNIQUEIDENTIFIER", "VARBINARY", "VARCHAR", "XML"};
        QSet<QString> set;
        for (const char* word : list)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

bool IsWordChar(QChar c)
{
    return c.isLetter() || c.category() == QChar::Number_DecimalDigit || c == u'_' || c == u'@' || c == u'#';
}

// Positions outside the text are not word characters.
bool IsWordAt(QStringView text, qsizetype i)
{
    return i >= 0 && i < text.size() && IsWordChar(text[i]);
}

// The end of a string or bracketed name opened at `open`: a doubled closing character stays inside.
qsizetype Closed(QStringView text, qsizetype open, QChar q)
{
    const qsizetype n = text.size();
    qsizetype j = open + 1;
    while (j < n) {
        if (text[j] != q) {
            ++j;
            continue;
        }
        if (j + 1 >= n || text[j + 1] != q)
            return j + 1;
        j += 2;
    }
    return n;
}

qsizetype WordEnd(QStringView text, qsizetype i, bool dots)
{
    const qsizetype n = text.size();
    while (i < n && (IsWordChar(text[i]) || (dots && text[i] == u'.')))
        ++i;
    return i;
}

// The token starting at i: its kind and where it ends.
std::pair<SqlTokenKind, qsizetype> Next(QStringView text, qsizetype i)
{
    const qsizetype n = text.size();
    const QChar c = text[i];
    const QChar after = i + 1 < n ? text[i + 1] : QChar();
    if (c == u'-' && after == u'-') {
        const qsizetype feed = text.indexOf(u'\n', i + 2);
        return {SqlTokenKind::Comment, feed < 0 ? n : feed};
    }
    if (c == u'/' && after == u'*') {
        const qsizetype close = text.indexOf(u"*/", i + 2);
        return {SqlTokenKind::Comment, close < 0 ? n : close + 2};
    }
    if (c == u'\'')
        return {SqlTokenKind::String, Closed(text, i, u'\'')};
    if ((c == u'N' || c == u'n') && after == u'\'' && !IsWordAt(text, i - 1))
        return {SqlTokenKind::String, Closed(text, i + 1, u'\'')};
    if (c == u'[')
        return {SqlTokenKind::Name, Closed(text, i, u']')};
    if (c >= u'0' && c <= u'9' && !IsWordAt(text, i - 1))
        return {SqlTokenKind::Number, WordEnd(text, i, true)};
    if (!IsWordChar(c))
        return {SqlTokenKind::Plain, i + 1};
    const qsizetype end = WordEnd(text, i, false);
    return {SqlTokens::IsKeyword(text.sliced(i, end - i)) ? SqlTokenKind::Keyword : SqlTokenKind::Plain, end};
}

void Add(QList<SqlToken>& tokens, SqlToken token)
{
    if (!tokens.isEmpty()) {
        SqlToken& last = tokens.last();
        if (last.Kind == token.Kind && last.Start + last.Length == token.Start) {
            last.Length += token.Length;
            return;
        }
    }
    tokens.append(token);
}

} // namespace

QString StyleClassOf(SqlTokenKind kind)
{
    switch (kind) {
    case SqlTokenKind::Keyword:
        return QStringLiteral("keyword");
    case SqlTokenKind::String:
        return QStringLiteral("string");
    case SqlTokenKind::Comment:
        return QStringLiteral("comment");
    case SqlTokenKind::Name:
        return QStringLiteral("name");
    case SqlTokenKind::Number:
        return QStringLiteral("number");
    case SqlTokenKind::Plain:
        break;
    }
    return {};
}

bool SqlTokens::IsKeyword(QStringView word)
{
    if (word.size() >= 2 && word.startsWith(u"@@"))
        return true;
    return KeywordSet().contains(ToUpper(word));
}

QList<SqlToken> SqlTokens::Split(QStringView text)
{
    QList<SqlToken> tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        const auto [kind, end] = Next(text, i);
        Add(tokens, {kind, qint32(i), qint32(end - i)});
        i = end;
    }
    return tokens;
}

QList<SqlLine> SqlTokens::Lines(QStringView text)
{
    QList<SqlLine> lines;
    SqlLine current;
    for (const SqlToken& token : Split(text)) {
        const QStringView whole = text.sliced(token.Start, token.Length);
        qsizetype from = 0;
        bool first = true;
        while (true) {
            const qsizetype feed = whole.indexOf(u'\n', from);
            QStringView part = whole.sliced(from, (feed < 0 ? whole.size() : feed) - from);
            if (!first) {
                lines.append(std::move(current));
                current = SqlLine();
            }
            first = false;
            while (!part.isEmpty() && part.back() == u'\r')
                part.chop(1);
            if (!part.isEmpty())
                current.Pieces.append({part.toString(), token.Kind});
            if (feed < 0)
                break;
            from = feed + 1;
        }
    }
    lines.append(std::move(current));
    return lines;
}

} // namespace Tessary::Rowsmith::Desktop::Views
