#pragma once

#include "platform/core/Cancellation.h"

#include <QString>
#include <QStringView>

namespace Tessary::Rowsmith {

// A sink of script text whose lines end with CR LF.
class TextWriter {
public:
    virtual ~TextWriter() = default;
    virtual void Write(QStringView characters) = 0;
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
