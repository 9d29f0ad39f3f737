#pragma once

#include "assistant/Providers/SseEvent.h"
#include "platform/core/Cancellation.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringDecoder>

#include <memory>
#include <optional>

namespace Tessary::Assistant::Providers {

// Reads a body as server-sent events, one at a time: UTF-8 unless a byte-order mark names another
// Unicode encoding, lines ending at LF, CR or CR LF (also when a CR and its LF arrive in two
// reads), comments skipped, data lines joined by "\n", an unterminated last event still given.
class SseReader {
public:
    // Takes the stream; it is closed when the reader reaches its end or is destroyed.
    static SseReader ReadAsync(std::unique_ptr<QIODevice> stream, Platform::Core::CancellationToken cancellation);

    SseReader(SseReader&&) noexcept = default;
    SseReader& operator=(SseReader&&) noexcept = default;
    ~SseReader();

    // The next event, none at the end; OperationCanceledException once the token is cancelled.
    std::optional<SseEvent> Next();

private:
    SseReader(std::unique_ptr<QIODevice> stream, Platform::Core::CancellationToken cancellation);

    // The next line without its end, none at the end of the stream.
    std::optional<QString> ReadLine();
    // Reads one more block into the text; false at the end of the stream.
    bool Fill();
    void Close();

    std::unique_ptr<QIODevice> m_stream;
    Platform::Core::CancellationToken m_cancellation;
    std::unique_ptr<QStringDecoder> m_decoder;
    QByteArray m_head; // bytes kept until the byte-order mark can be told
    QString m_text;    // decoded and not yet split into lines
    qsizetype m_position = 0;
    qsizetype m_searched = 0; // the text before this holds no line end after m_position
    bool m_skipLineFeed = false; // the last line ended at a CR: a LF right after it belongs to it
    bool m_ended = false;
};

} // namespace Tessary::Assistant::Providers
