#pragma once

#include "engine/Sync/DataSync.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <vector>

namespace Tessary::Rowsmith {

// An append-then-replay store of comments and statements in a temporary file: records of a kind
// byte (0 comment, 1 statement), the text's UTF-8 length as a 7-bit variable-length integer and
// the text; a statement in parts (kind 2) has its number of parts, then each part's kind byte
// (0 text, 1 bytes), length and UTF-8 text or bytes as they are; kind 3 stands for a whole spool
// kept beside this one, by its number as a variable-length integer. The file is made new with owner-only access and its name is removed at once, so no
// other process can open it and it never outlives the spool or the process.
class DataSync::SyncSpool : public ISyncWriter {
public:
    using ReplayProgress = std::function<void(const QString& comment, qint32 index)>;

    SyncSpool();
    ~SyncSpool() override;
    SyncSpool(const SyncSpool&) = delete;
    SyncSpool& operator=(const SyncSpool&) = delete;

    void BeginAsync(const SyncHeader&, Platform::Core::CancellationToken) override {}
    void CommentAsync(const QString& text, Platform::Core::CancellationToken) override { Append(0, text); }
    void StatementAsync(const QString& sql, Platform::Core::CancellationToken) override { Append(1, sql); }
    void StatementPartsAsync(const SyncStatement& statement, Platform::Core::CancellationToken token) override;
    void StatementUtf8Async(QByteArrayView utf8, Platform::Core::CancellationToken) override { AppendUtf8(1, utf8); }
    void EndAsync(Platform::Core::CancellationToken) override {}

    // Everything appended so far, in order, into the writer; comments are announced to the
    // progress callback, with their index among the comments, before they reach the writer.
    void ReplayAsync(ISyncWriter& writer, const ReplayProgress& progress, Platform::Core::CancellationToken token);

    // Everything appended so far onto the end of the other spool, as the file holds it.
    void CopyTo(SyncSpool& other, Platform::Core::CancellationToken token);
    // Everything the other spool holds, onto the end of this one; nothing may be appended to it
    // afterwards. A part that went to its file is kept whole and replayed from there when this
    // spool is, rather than copied (up to a few dozen such parts, which each keep a file open).
    void Append(std::unique_ptr<SyncSpool> part, Platform::Core::CancellationToken token);

    // The name the file had in the temporary folder.
    const QString& Path() const noexcept { return m_path; }
    // One record as the file holds it.
    static QByteArray Record(quint8 kind, const QString& text);

private:
    void ReplayRecords(ISyncWriter& writer, const ReplayProgress& progress, qint32& comments,
                       Platform::Core::CancellationToken token);
    void Append(quint8 kind, const QString& text);
    void AppendUtf8(quint8 kind, QByteArrayView utf8);
    void AppendLength(quint64 length);
    // The length's variable-length bytes into out (room for 10); how many there are.
    static qsizetype LengthBytes(quint64 length, char* out) noexcept;
    void Drain();
    void WriteAll(const char* data, qsizetype size);
    void CopyThroughBuffer(SyncSpool& other, off_t from, Platform::Core::CancellationToken token);

    QString m_path;
    int m_file = -1;
    QByteArray m_buffer;
    std::vector<std::unique_ptr<SyncSpool>> m_parts; // replayed where a kind-3 record names them
    qint64 m_fileBytes = 0; // written to the file, which reads and writes never move back past
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

} // namespace Tessary::Rowsmith
