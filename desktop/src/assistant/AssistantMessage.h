#pragma once

#include "assistant/AssistantRole.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Tessary::Assistant {

// One turn of the conversation history. An action is recorded as an Action message followed by
// its Result message with the same CallId.
struct AssistantMessage {
    AssistantRole Role = AssistantRole::User;
    // The question, the answer, the text the model wrote with a call, or the text a call gave back.
    QString Text{};
    std::optional<QString> CallId{};
    // Action messages only: the name of the action called, and its arguments as JSON text.
    std::optional<QString> Action{};
    std::optional<QString> Arguments{};

    friend bool operator==(const AssistantMessage&, const AssistantMessage&) = default;
    QString ToString() const;
};

// A shared read-only list; records holding one compare it by identity, not by content.
using AssistantMessageList = std::shared_ptr<const QList<AssistantMessage>>;

inline AssistantMessageList MakeMessageList(QList<AssistantMessage> messages)
{
    return std::make_shared<const QList<AssistantMessage>>(std::move(messages));
}

} // namespace Tessary::Assistant
