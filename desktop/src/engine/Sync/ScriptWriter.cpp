#include "engine/Sync/ScriptWriter.h"

#include "engine/RowsmithException.h"
#include "engine/Sync/ScriptLines.h"

#include <QLocale>

#include <cstring>

namespace Tessary::Rowsmith {

namespace {

using Platform::Core::CancellationToken;

const QString Rule = QStringLiteral("-- ") + QString(70, u'=');
const QString Guard = QStringLiteral("IF @@ERROR <> 0 OR @@TRANCOUNT = 0 SET NOEXEC ON;");
const QString Instead = QStringLiteral(" Sync this table straight to the target instead.");

struct LineKinds {
    bool Separator = false;
    bool ToolCommand = false;
};

// False only for a line whose first character after white space is plain ASCII that starts
// neither GO nor any tool command: a script's lines mostly start UPDATE, SET, WHERE or a name, and
// those need no word comparisons. Anything else, or anything past ASCII, gets the full checks.
bool MayBeSpecial(QStringView line) noexcept
{
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t')
            continue;
        if (u >= 0x80 || c.isSpace())
            return true;
        switch (u) {
        case u'g': case u'G': case u'e': case u'E': case u'q': case u'Q': case u'r': case u'R': case u':': case u'!':
            return true;
        default:
            return false;
        }
    }
    return false;
}

// Whether the line starting at `at` may start GO or a tool command, as MayBeSpecial tells for ASCII.
bool MayBeSpecialAscii(const char* at, const char* end) noexcept
{
    for (; at != end; ++at) {
        switch (*at) {
        case ' ': case '\t': continue;
        case '\r': case '\n': return false;
        case 'g': case 'G': case 'e': case 'E': case 'q': case 'Q': case 'r': case 'R': case ':': case '!':
        case '\v': case '\f':
            return true;
        default: return false;
        }
    }
    return false;
}

// Bytes of the word equal to c get their high bit set (and only those, since no byte of an ASCII
// word has its own high bit set).
constexpr quint64 Ones = 0x0101010101010101ULL;
constexpr quint64 Highs = 0x8080808080808080ULL;
inline quint64 BytesEqual(quint64 word, char c) noexcept
{
    const quint64 x = word ^ (Ones * static_cast<unsigned char>(c));
    return (x - Ones) & ~x & Highs;
}

// Whether a statement in UTF-8 can skip the checks of its text: plain ASCII (so its lines end only
// at CR or LF and its spaces are ASCII ones), no line that may start GO or a tool command, no
// "$(". Eight bytes a step: most words hold none of CR, LF and $, and those need no closer look.
bool PlainAscii(QByteArrayView utf8) noexcept
{
    const char* const begin = utf8.data();
    const char* const end = begin + utf8.size();
    if (MayBeSpecialAscii(begin, end))
        return false;
    const auto closer = [end](const char* at, const char* stop) {
        for (; at != stop; ++at) {
            if (static_cast<unsigned char>(*at) >= 0x80)
                return false;
            if ((*at == '\r' || *at == '\n') && MayBeSpecialAscii(at + 1, end))
                return false;
            if (*at == '$' && at + 1 != end && at[1] == '(')
                return false;
        }
        return true;
    };
    const char* at = begin;
    for (; end - at >= 8; at += 8) {
        quint64 word;
        std::memcpy(&word, at, sizeof word);
        if ((word & Highs) != 0)
            return false;
        if ((BytesEqual(word, '\r') | BytesEqual(word, '\n') | BytesEqual(word, '$')) != 0 && !closer(at, at + 8))
            return false;
    }
    return closer(at, end);
}

// "$(" anywhere, found by the vectorised search for '$'.
bool HoldsVariable(QStringView sql) noexcept
{
    for (qsizetype at = sql.indexOf(u'$'); at >= 0; at = sql.indexOf(u'$', at + 1))
        if (at + 1 < sql.size() && sql[at + 1] == u'(')
            return true;
    return false;
}

// One pass over the statement's lines: whether one reads GO, whether one is a tool's command.
LineKinds Kinds(const QString& sql)
{
    LineKinds kinds;
    ScriptLines::ForEach(sql, [&](QStringView line) {
        if (!MayBeSpecial(line))
            return true;
        kinds.Separator = kinds.Separator || ScriptLines::IsBatchSeparator(line);
        kinds.ToolCommand = kinds.ToolCommand || ScriptLines::IsToolCommand(line);
        return !kinds.Separator;
    });
    return kinds;
}

// The separator between hours and minutes in the locale's short time format; ":" when it has none.
QString TimeSeparator()
{
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && format[i] != u'h' && format[i] != u'H')
        ++i;
    while (i < format.size() && (format[i] == u'h' || format[i] == u'H'))
        ++i;
    QString separator;
    for (; i < format.size() && format[i] != u'm'; ++i)
        if (format[i] != u'\'')
            separator += format[i];
    return separator.isEmpty() || i == format.size() ? QStringLiteral(":") : separator;
}

QString TwoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

} // namespace

QString ScriptWriter::OneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line)
        if (ScriptLines::IsBreak(c))
            c = u' ';
    return line;
}

QString ScriptWriter::MadeText(const QDateTime& made)
{
    const QDateTime utc = made.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    return QStringLiteral("%1-%2-%3 ").arg(date.year(), 4, 10, QChar(u'0')).arg(TwoDigits(date.month()), TwoDigits(date.day())) +
           TwoDigits(time.hour()) + TimeSeparator() + TwoDigits(time.minute());
}

void ScriptWriter::BeginAsync(const SyncHeader& header, CancellationToken token)
{
    Line(u"-- Tessary Rowsmith sync script", token);
    Line(QStringLiteral("-- Makes ") + OneLine(header.TargetDatabase) + QStringLiteral(" on ") + OneLine(header.TargetServer) +
             QStringLiteral(" match ") + OneLine(header.SourceDatabase) + QStringLiteral(" on ") + OneLine(header.SourceServer) +
             u'.',
         token);
    Line(QStringLiteral("-- Made ") + MadeText(header.Made) + QStringLiteral(" UTC."), token);
    Line(u"-- Review it before running. It runs in one transaction: if any statement fails, nothing is changed.", token);
    Line(u"", token);
    Line(u"SET NUMERIC_ROUNDABORT OFF;", token);
    Line(u"SET ANSI_PADDING, ANSI_WARNINGS, CONCAT_NULL_YIELDS_NULL, ARITHABORT, QUOTED_IDENTIFIER, ANSI_NULLS ON;", token);
    Line(u"SET XACT_ABORT ON;", token);
    Line(u"SET NOCOUNT ON;", token);
    Line(u"EXEC sp_set_session_context N'TessarySyncCommitted', NULL;", token);
    Line(u"GO", token);
    Line(u"BEGIN TRANSACTION;", token);
    Line(u"GO", token);
    StartBatchAsync(token);
}

void ScriptWriter::StartBatchAsync(CancellationToken token)
{
    Line(Guard, token);
    m_batchStatements = 0;
    m_batchCharacters = 0;
    m_previousSpannedLines = false;
}

void ScriptWriter::CommentAsync(const QString& text, CancellationToken token)
{
    Line(u"", token);
    Line(Rule, token);
    Line(QStringLiteral("-- ") + OneLine(text), token);
    Line(Rule, token);
    m_previousSpannedLines = false;
}

void ScriptWriter::BeforeStatementAsync(const QString& sql, qint64 size, CancellationToken token)
{
    const LineKinds kinds = Kinds(sql);
    if (kinds.Separator)
        throw RowsmithException(QStringLiteral("A name holds a line that reads GO, which would split the script.") + Instead);
    if (kinds.ToolCommand)
        throw RowsmithException(QStringLiteral("A name holds a line that script tools would run as a command of their own.") +
                                Instead);
    if (HoldsVariable(sql))
        throw RowsmithException(QStringLiteral("A name holds $(, which script tools would replace with a variable's value.") +
                                Instead);
    StartStatementAsync(size, sql.contains(u'\n'), token);
}

void ScriptWriter::StartStatementAsync(qint64 size, bool spansLines, CancellationToken token)
{
    if (m_batchStatements >= m_statementsPerBatch || (m_batchStatements > 0 && m_batchCharacters + size > BatchCharacters)) {
        Line(u"GO", token);
        StartBatchAsync(token);
    }
    if (m_previousSpannedLines) {
        // The blank line, already in UTF-8: it comes before nearly every statement.
        Platform::Core::ThrowIfCancellationRequested(token);
        m_output.WriteUtf8("\r\n");
    }
    m_spansLines = spansLines;
}

void ScriptWriter::AfterStatement(qint64 size)
{
    m_previousSpannedLines = m_spansLines;
    ++m_batchStatements;
    m_batchCharacters += size;
}

void ScriptWriter::StatementAsync(const QString& sql, CancellationToken token)
{
    BeforeStatementAsync(sql, sql.size(), token);
    Line(sql, token);
    AfterStatement(sql.size());
}

void ScriptWriter::StatementPartsAsync(const SyncStatement& statement, CancellationToken token)
{
    if (!statement.HoldsBytes()) {
        StatementAsync(statement.Text(), token);
        return;
    }
    const QString outline = statement.Outline();
    BeforeStatementAsync(outline, statement.Size(), token);
    Platform::Core::ThrowIfCancellationRequested(token);
    statement.Write([this](QStringView piece) { m_output.Write(piece); });
    m_output.Write(u"\r\n");
    AfterStatement(statement.Size());
}

void ScriptWriter::StatementUtf8Async(QByteArrayView utf8, CancellationToken token)
{
    if (!PlainAscii(utf8)) {
        StatementAsync(QString::fromUtf8(utf8), token);
        return;
    }
    // ASCII: one character a byte, so the batch counts what the text would count.
    const auto size = static_cast<qint64>(utf8.size());
    StartStatementAsync(size, std::memchr(utf8.data(), '\n', std::size_t(utf8.size())) != nullptr, token);
    Platform::Core::ThrowIfCancellationRequested(token);
    m_output.WriteUtf8(utf8);
    m_output.WriteUtf8("\r\n");
    AfterStatement(size);
}

void ScriptWriter::EndAsync(CancellationToken token)
{
    Line(u"", token);
    Line(u"GO", token);
    StartBatchAsync(token);
    Line(u"COMMIT TRANSACTION;", token);
    Line(u"EXEC sp_set_session_context N'TessarySyncCommitted', 1;", token);
    Line(u"GO", token);
    Line(u"SET NOEXEC OFF;", token);
    Line(u"GO", token);
    Line(u"IF @@TRANCOUNT > 0 AND SESSION_CONTEXT(N'TessarySyncCommitted') IS NULL", token);
    Line(u"BEGIN", token);
    Line(u"    ROLLBACK TRANSACTION;", token);
    Line(u"    RAISERROR(N'A batch of the sync script failed, so it was rolled back and nothing was changed.', 16, 1);", token);
    Line(u"END;", token);
    Line(u"GO", token);
    m_output.FlushAsync(token);
}

} // namespace Tessary::Rowsmith
