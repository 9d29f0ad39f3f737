#pragma once

#include "assistant/AssistantReply.h"
#include "assistant/Providers/SseEvent.h"
#include "assistant/Providers/StreamedCalls.h"

#include <optional>

namespace Tessary::Assistant::Providers {

// The state of one Anthropic ask, built up event by event.
class AnthropicStream {
public:
    AnthropicStream(QString model, QString key) : m_model(std::move(model)), m_key(std::move(key)) {}

    // Applies one event; gives the answer text it brought, if any. Malformed data throws
    // JsonException; an "error" event throws AssistantException.
    std::optional<QString> Apply(const SseEvent& event);

    AssistantReply Reply() const;

private:
    QString m_text;
    QString m_model;
    QString m_key;
    qint32 m_inputTokens = 0;
    qint32 m_outputTokens = 0;
    std::optional<QString> m_stopReason;
    StreamedCalls m_calls;
};

} // namespace Tessary::Assistant::Providers
