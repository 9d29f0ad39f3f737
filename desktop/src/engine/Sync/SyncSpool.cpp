#include "engine/Sync/SyncSpool.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <unistd.h>

namespace Tessary::Rowsmith {

namespace {

using Platform::Core::IOException;

// Large enough that writing and reading back a million statements takes few system calls.
constexpr qsizetype BufferBytes = 1 << 20;

[[noreturn]] void Fail(const QString& what, const QString& path, int error)
{
    throw IOException(QStringLiteral("Could not %1 the sync's temporary file '%2': %3.")
                          .arg(what, path, QString::fromLocal8Bit(std::strerror(error))));
}

// Reads the spool file from its start through one buffer.
class RecordReader {
public:
    RecordReader(int file, const QString& path) : m_file(file), m_path(path) {}

    // False at the end of the file.
    bool Kind(quint8& kind)
    {
        if (!Fill(1))
            return false;
        kind = static_cast<quint8>(m_buffer[m_at++]);
        return true;
    }

    QString Text() { return QString::fromUtf8(Utf8()); }

    // The text's bytes where the buffer holds them, valid until the next read.
    QByteArrayView Utf8()
    {
        const auto length = Length();
        const QByteArrayView bytes(m_buffer.constData() + m_at, length);
        m_at += length;
        return bytes;
    }

    // `length` bytes, read past the buffer straight into their own array.
    QByteArray Bytes(qsizetype length)
    {
        QByteArray bytes(length, Qt::Uninitialized);
        const qsizetype buffered = std::min(length, m_buffer.size() - m_at);
        std::memcpy(bytes.data(), m_buffer.constData() + m_at, static_cast<size_t>(buffered));
        m_at += buffered;
        for (qsizetype at = buffered; at < length;) {
            const ssize_t got = ::read(m_file, bytes.data() + at, static_cast<size_t>(length - at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                Fail(QStringLiteral("read"), m_path, errno);
            if (got == 0)
                Broken();
            at += got;
        }
        return bytes;
    }

    // A length, with its text (not bytes) in the buffer.
    qsizetype Length(bool fill = true)
    {
        quint64 length = 0;
        for (int shift = 0;; shift += 7) {
            if (shift > 28 || !Fill(1))
                Broken();
            const auto byte = static_cast<quint8>(m_buffer[m_at++]);
            length |= quint64(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                break;
        }
        if (length > quint64(std::numeric_limits<qint32>::max()) || (fill && !Fill(static_cast<qsizetype>(length))))
            Broken();
        return static_cast<qsizetype>(length);
    }

    quint8 Byte()
    {
        if (!Fill(1))
            Broken();
        return static_cast<quint8>(m_buffer[m_at++]);
    }

    SyncStatement Statement()
    {
        SyncStatement statement;
        for (qsizetype parts = Length(false); parts > 0; --parts) {
            if (Byte() == 0)
                statement.Append(Text());
            else
                statement.AppendBytes(Bytes(Length(false)));
        }
        return statement;
    }

private:
    [[noreturn]] void Broken() const
    {
        throw IOException(QStringLiteral("The sync's temporary file '%1' ended inside a record.").arg(m_path));
    }

    bool Fill(qsizetype need)
    {
        if (m_buffer.size() - m_at >= need)
            return true;
        m_buffer.remove(0, m_at);
        m_at = 0;
        while (m_buffer.size() < need) {
            const qsizetype old = m_buffer.size();
            m_buffer.resize(old + std::max(BufferBytes, need - old));
            const ssize_t got = ::read(m_file, m_buffer.data() + old, static_cast<size_t>(m_buffer.size() - old));
            if (got < 0 && errno == EINTR) {
                m_buffer.resize(old);
                continue;
            }
            if (got < 0)
                Fail(QStringLiteral("read"), m_path, errno);
            m_buffer.resize(old + got);
            if (got == 0)
                return false;
        }
        return true;
    }

    int m_file;
    const QString& m_path;
    QByteArray m_buffer;
    qsizetype m_at = 0;
};

} // namespace

DataSync::SyncSpool::SyncSpool()
    : m_path(QDir(QDir::tempPath()).filePath(QStringLiteral("tessary-sync-") + QUuid::createUuid().toString(QUuid::Id128) +
                                              QStringLiteral(".tmp")))
{
    const QByteArray name = QFile::encodeName(m_path);
    m_file = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_file < 0)
        Fail(QStringLiteral("create"), m_path, errno);
    // Without a name nobody else can open the file, and the system removes it with the last descriptor.
    if (::unlink(name.constData()) != 0) {
        const int error = errno;
        ::close(m_file);
        ::unlink(name.constData());
        Fail(QStringLiteral("hide"), m_path, error);
    }
    m_buffer.reserve(BufferBytes);
}

DataSync::SyncSpool::~SyncSpool()
{
    ::close(m_file);
}

QByteArray DataSync::SyncSpool::Record(quint8 kind, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray record;
    record.reserve(bytes.size() + 6);
    record.append(static_cast<char>(kind));
    auto length = static_cast<quint32>(bytes.size());
    do {
        quint8 group = length & 0x7F;
        length >>= 7;
        if (length != 0)
            group |= 0x80;
        record.append(static_cast<char>(group));
    } while (length != 0);
    record.append(bytes);
    return record;
}

void DataSync::SyncSpool::AppendUtf8(quint8 kind, QByteArrayView utf8)
{
    m_buffer.append(static_cast<char>(kind));
    AppendLength(quint64(utf8.size()));
    m_buffer.append(utf8);
    if (m_buffer.size() >= BufferBytes)
        Drain();
}

qsizetype DataSync::SyncSpool::LengthBytes(quint64 length, char* out) noexcept
{
    qsizetype n = 0;
    do {
        quint8 group = length & 0x7F;
        length >>= 7;
        if (length != 0)
            group |= 0x80;
        out[n++] = static_cast<char>(group);
    } while (length != 0);
    return n;
}

void DataSync::SyncSpool::AppendLength(quint64 length)
{
    char bytes[10];
    m_buffer.append(bytes, LengthBytes(length, bytes));
}

void DataSync::SyncSpool::StatementPartsAsync(const SyncStatement& statement, Platform::Core::CancellationToken)
{
    if (!statement.HoldsBytes()) {
        // One text part is the whole statement: encoded from where it is.
        if (statement.Parts().size() == 1)
            Append(1, statement.Parts().front().Text);
        else
            Append(1, statement.Text());
        return;
    }
    m_buffer.append(static_cast<char>(2));
    AppendLength(quint64(statement.Parts().size()));
    for (const SyncStatement::Part& part : statement.Parts()) {
        m_buffer.append(static_cast<char>(part.IsBytes ? 1 : 0));
        if (!part.IsBytes) {
            const QByteArray text = part.Text.toUtf8();
            AppendLength(quint64(text.size()));
            m_buffer.append(text);
            continue;
        }
        // Large values go to the file as they are, never through the buffer.
        AppendLength(quint64(part.Bytes.size()));
        Drain();
        WriteAll(part.Bytes.constData(), part.Bytes.size());
    }
    if (m_buffer.size() >= BufferBytes)
        Drain();
}

void DataSync::SyncSpool::Append(quint8 kind, const QString& text)
{
    // As Record writes it, encoded straight into the buffer that stays: one statement a row must
    // cost no allocation. The text goes in first, after room for the longest head, and moves up
    // to where the actual head ends.
    constexpr qsizetype Room = 1 + 5;
    const qsizetype at = m_buffer.size();
    m_buffer.resize(at + Room + m_utf8.requiredSpace(text.size()));
    char* const base = m_buffer.data() + at;
    const qsizetype length = m_utf8.appendToBuffer(base + Room, text) - (base + Room);
    char head[Room];
    head[0] = static_cast<char>(kind);
    const qsizetype headBytes = 1 + LengthBytes(quint64(length), head + 1);
    std::memmove(base + headBytes, base + Room, static_cast<size_t>(length));
    std::memcpy(base, head, static_cast<size_t>(headBytes));
    m_buffer.resize(at + headBytes + length);
    if (m_buffer.size() >= BufferBytes)
        Drain();
}

void DataSync::SyncSpool::CopyTo(SyncSpool& other, Platform::Core::CancellationToken token)
{
    // A spool that never filled its buffer has nothing in its file: no system call at all.
    if (m_fileBytes == 0) {
        other.m_buffer.append(m_buffer);
        if (other.m_buffer.size() >= BufferBytes)
            other.Drain();
        return;
    }
    Drain();
    other.Drain();
    // The kernel copies from file to file; where it can not, the bytes pass through a buffer.
    off_t from = 0;
    while (from < m_fileBytes) {
        Platform::Core::ThrowIfCancellationRequested(token);
        const auto want = static_cast<size_t>(std::min<qint64>(m_fileBytes - from, 64 * BufferBytes));
        const ssize_t put = ::copy_file_range(m_file, &from, other.m_file, nullptr, want, 0);
        if (put < 0 && errno == EINTR)
            continue;
        if (put > 0) {
            other.m_fileBytes += put;
            continue;
        }
        if (put < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            Fail(QStringLiteral("copy"), m_path, errno);
        CopyThroughBuffer(other, from, token);
        break;
    }
}

void DataSync::SyncSpool::Append(std::unique_ptr<SyncSpool> part, Platform::Core::CancellationToken token)
{
    // Each kept part holds a file open: beyond this many they are copied after all.
    constexpr std::size_t MostParts = 64;
    if (part->m_fileBytes == 0 || m_parts.size() >= MostParts) {
        part->CopyTo(*this, token);
        return;
    }
    m_buffer.append(static_cast<char>(3));
    AppendLength(quint64(m_parts.size()));
    m_parts.push_back(std::move(part));
    if (m_buffer.size() >= BufferBytes)
        Drain();
}

void DataSync::SyncSpool::CopyThroughBuffer(SyncSpool& other, off_t from, Platform::Core::CancellationToken token)
{
    QByteArray chunk(BufferBytes, Qt::Uninitialized);
    while (from < m_fileBytes) {
        Platform::Core::ThrowIfCancellationRequested(token);
        const ssize_t got = ::pread(m_file, chunk.data(), static_cast<size_t>(std::min<qint64>(chunk.size(), m_fileBytes - from)), from);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(QStringLiteral("read"), m_path, errno);
        if (got == 0)
            throw IOException(QStringLiteral("The sync's temporary file '%1' ended before its records did.").arg(m_path));
        other.WriteAll(chunk.constData(), got);
        from += got;
    }
}

void DataSync::SyncSpool::Drain()
{
    WriteAll(m_buffer.constData(), m_buffer.size());
    // resize keeps the capacity where clear would free it and the next statement allocate it again.
    m_buffer.resize(0);
}

void DataSync::SyncSpool::WriteAll(const char* data, qsizetype size)
{
    qsizetype at = 0;
    while (at < size) {
        const ssize_t put = ::write(m_file, data + at, static_cast<size_t>(size - at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            Fail(QStringLiteral("write"), m_path, errno);
        at += put;
    }
    m_fileBytes += size;
}

void DataSync::SyncSpool::ReplayAsync(ISyncWriter& writer, const ReplayProgress& progress, Platform::Core::CancellationToken token)
{
    qint32 comments = 0;
    ReplayRecords(writer, progress, comments, token);
}

void DataSync::SyncSpool::ReplayRecords(ISyncWriter& writer, const ReplayProgress& progress, qint32& comments,
                                        Platform::Core::CancellationToken token)
{
    Drain();
    if (::lseek(m_file, 0, SEEK_SET) < 0)
        Fail(QStringLiteral("read"), m_path, errno);
    RecordReader reader(m_file, m_path);
    quint8 kind = 0;
    while (reader.Kind(kind)) {
        Platform::Core::ThrowIfCancellationRequested(token);
        if (kind == 2) {
            writer.StatementPartsAsync(reader.Statement(), token);
            continue;
        }
        if (kind == 3) {
            const auto part = static_cast<std::size_t>(reader.Length(false));
            if (part >= m_parts.size())
                throw IOException(QStringLiteral("The sync's temporary file '%1' names a part it does not have.").arg(m_path));
            m_parts[part]->ReplayRecords(writer, progress, comments, token);
            continue;
        }
        if (kind != 0) {
            writer.StatementUtf8Async(reader.Utf8(), token);
            continue;
        }
        const QString text = reader.Text();
        if (progress)
            progress(text, comments);
        ++comments;
        writer.CommentAsync(text, token);
    }
}

} // namespace Tessary::Rowsmith
