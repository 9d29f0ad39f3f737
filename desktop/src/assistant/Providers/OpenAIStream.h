#pragma once

#include "assistant/AssistantReply.h"
#include "assistant/Providers/SseEvent.h"
#include "assistant/Providers/StreamedCalls.h"

#include <optional>

namespace Tessary::Assistant::Providers {

// The state of one OpenAI ask, built up chunk by chunk.
class OpenAIStream {
public:
    OpenAIStream(QString model, QString key) : m_model(std::move(model)), m_key(std::move(key)) {}

    // Whether the event is the one that ends the stream ("[DONE]"); nothing after it is read.
    static bool IsDone(const SseEvent& event) { return event.Data == u"[DONE]"; }

    // Applies one chunk; gives the answer text it brought, if any. Malformed data throws
    // JsonException; an "error" chunk throws AssistantException.
    std::optional<QString> Apply(const SseEvent& event);

    AssistantReply Reply() const;

private:
    QString m_text;
    QString m_model;
    QString m_key;
    qint32 m_inputTokens = 0;
    qint32 m_outputTokens = 0;
    std::optional<QString> m_finishReason;
    StreamedCalls m_calls;
};

} // namespace Tessary::Assistant::Providers
