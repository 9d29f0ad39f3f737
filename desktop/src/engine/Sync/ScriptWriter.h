#pragma once

#include "engine/Sync/ISyncWriter.h"
#include "engine/Sync/TextWriter.h"

#include <QString>

namespace Tessary::Rowsmith {

// Writes a synchronisation as a T-SQL script that runs every change in one transaction when a
// person runs it batch by batch: a guard line at the start of every batch stops execution once a
// batch has failed, and the end block rolls back what did not commit. The output is the caller's.
class ScriptWriter : public ISyncWriter {
public:
    static constexpr qint64 BatchCharacters = 4'000'000;

    ScriptWriter(TextWriter& output, qint32 statementsPerBatch) : m_output(output), m_statementsPerBatch(statementsPerBatch) {}

    void BeginAsync(const SyncHeader& header, Platform::Core::CancellationToken token) override;
    void CommentAsync(const QString& text, Platform::Core::CancellationToken token) override;
    // RowsmithException, with nothing written, for a statement that would change what a script
    // tool does with the script: a line that reads GO, a line the tool runs as its own command, or $(.
    void StatementAsync(const QString& sql, Platform::Core::CancellationToken token) override;
    // The same, its values' digits streamed into the output.
    void StatementPartsAsync(const SyncStatement& statement, Platform::Core::CancellationToken token) override;
    // The same for a statement in UTF-8: plain ASCII whose lines can start neither GO nor a tool
    // command goes to the output as it is, anything else through its text.
    void StatementUtf8Async(QByteArrayView utf8, Platform::Core::CancellationToken token) override;
    void EndAsync(Platform::Core::CancellationToken token) override;

    // Every line break (CR, LF, U+0085, U+2028, U+2029) becomes a space.
    static QString OneLine(const QString& text);
    // "yyyy-MM-dd HH:mm" of the time in UTC, with the current locale's time separator.
    static QString MadeText(const QDateTime& made);

private:
    void StartBatchAsync(Platform::Core::CancellationToken token);
    // Refuses a statement by its outline, then starts a new batch when this one is full.
    void BeforeStatementAsync(const QString& outline, qint64 size, Platform::Core::CancellationToken token);
    // The batch break and the blank line before a statement that passed its checks.
    void StartStatementAsync(qint64 size, bool spansLines, Platform::Core::CancellationToken token);
    void AfterStatement(qint64 size);
    void Line(QStringView text, Platform::Core::CancellationToken token) { m_output.WriteLineAsync(text, token); }

    TextWriter& m_output;
    qint32 m_statementsPerBatch;
    qint64 m_batchCharacters = 0;
    qint32 m_batchStatements = 0;
    bool m_previousSpannedLines = false;
    bool m_spansLines = false;
};

} // namespace Tessary::Rowsmith
