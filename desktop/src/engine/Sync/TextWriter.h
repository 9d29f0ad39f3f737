#pragma once

#include "platform/core/Cancellation.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Tessary::Rowsmith {

// A sink of script text whose lines end with CR LF.
class TextWriter {
public:
    virtual ~TextWriter() = default;
    virtual void Write(QStringView characters) = 0;
    // Text already in UTF-8; sinks that store UTF-8 take it as it is.
    virtual void WriteUtf8(QByteArrayView utf8) { Write(QString::fromUtf8(utf8)); }
    // The line's characters, then CR LF.
    void WriteLineAsync(QStringView line, Platform::Core::CancellationToken token)
    {
        Platform::Core::ThrowIfCancellationRequested(token);
        Write(line);
        Write(u"\r\n");
    }
    virtual void FlushAsync(Platform::Core::CancellationToken token) = 0;
};

} // namespace Tessary::Rowsmith
