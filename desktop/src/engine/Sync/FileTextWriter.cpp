#include "engine/Sync/FileTextWriter.h"

#include "platform/core/Exceptions.h"

namespace Tessary::Rowsmith {

namespace {
// Large enough that a script of a million statements takes few system calls.
constexpr qsizetype BufferBytes = 1 << 20;
} // namespace

FileTextWriter::FileTextWriter(const QString& path) : m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        Fail(QStringLiteral("create"));
    m_buffer.reserve(BufferBytes);
}

FileTextWriter::~FileTextWriter()
{
    // A writer left without Close belongs to a failed script, which is deleted anyway.
    m_file.close();
}

void FileTextWriter::Write(QStringView characters)
{
    // Encoded straight into the buffer: no text of its own per call.
    const qsizetype at = m_buffer.size();
    m_buffer.resize(at + m_utf8.requiredSpace(characters.size()));
    char* const end = m_utf8.appendToBuffer(m_buffer.data() + at, characters);
    m_buffer.resize(end - m_buffer.constData());
    if (m_buffer.size() >= BufferBytes)
        Drain();
}

void FileTextWriter::WriteUtf8(QByteArrayView utf8)
{
    m_buffer.append(utf8);
    if (m_buffer.size() >= BufferBytes)
        Drain();
}

void FileTextWriter::FlushAsync(Platform::Core::CancellationToken)
{
    Drain();
}

void FileTextWriter::Close()
{
    if (!m_file.isOpen())
        return;
    Drain();
    if (!m_file.flush())
        Fail(QStringLiteral("write"));
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("close"));
}

void FileTextWriter::Drain()
{
    if (m_buffer.isEmpty())
        return;
    if (m_file.write(m_buffer) != m_buffer.size())
        Fail(QStringLiteral("write"));
    // resize keeps the capacity where clear would free it and the next statement allocate it again.
    m_buffer.resize(0);
}

void FileTextWriter::Fail(const QString& what) const
{
    const QString message = QStringLiteral("Could not %1 the script file '%2': %3.").arg(what, m_file.fileName(), m_file.errorString());
    if (m_file.error() == QFileDevice::PermissionsError)
        throw Platform::Core::UnauthorizedAccessException(message);
    throw Platform::Core::IOException(message);
}

} // namespace Tessary::Rowsmith
