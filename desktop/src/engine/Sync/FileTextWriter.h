#pragma once

#include "engine/Sync/TextWriter.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>

namespace Tessary::Rowsmith {

// Script text into a file as UTF-8 without a byte-order mark. The file is created new, replacing
// one of the same name; failures are IOException or UnauthorizedAccessException naming the file.
class FileTextWriter : public TextWriter {
public:
    explicit FileTextWriter(const QString& path);
    ~FileTextWriter() override;

    void Write(QStringView characters) override;
    void WriteUtf8(QByteArrayView utf8) override;
    void FlushAsync(Platform::Core::CancellationToken token) override;
    // Flushes and closes the file; nothing when already closed.
    void Close();

private:
    [[noreturn]] void Fail(const QString& what) const;
    void Drain();

    QFile m_file;
    QByteArray m_buffer;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

} // namespace Tessary::Rowsmith
