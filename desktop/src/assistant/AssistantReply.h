#pragma once

#include "assistant/AssistantCall.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace Tessary::Assistant {

// The provider's answer.
struct AssistantReply {
    // The whole answer text as streamed.
    QString Text{};
    // The model that answered as the provider reports it, else the model asked for.
    QString Model{};
    qint32 InputTokens = 0;
    qint32 OutputTokens = 0;
    // The provider's stop reason as it came.
    std::optional<QString> StopReason{};
    bool Refused = false;
    // The calls in the order the model made them; none when there are none.
    AssistantCallList Calls{};

    // The answer hit its length limit: StopReason is exactly "max_tokens" or "length".
    bool WasCut() const;
    // Calls is present and holds at least one call.
    bool NeedsActions() const;

    friend bool operator==(const AssistantReply&, const AssistantReply&) = default;
    QString ToString() const;
};

} // namespace Tessary::Assistant
