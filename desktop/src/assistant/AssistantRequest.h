#pragma once

#include "assistant/AssistantAction.h"
#include "assistant/AssistantContext.h"
#include "assistant/AssistantMessage.h"

namespace Tessary::Assistant {

// One question to the assistant service.
struct AssistantRequest {
    AssistantContext Context{};
    // The earlier turns, oldest first (a null list counts as empty).
    AssistantMessageList History{};
    // The new question; empty on a follow-up that only carries action results.
    QString Task{};
    // The actions offered; none or empty offers no tools.
    AssistantActionList Actions{};

    friend bool operator==(const AssistantRequest&, const AssistantRequest&) = default;
    QString ToString() const;
};

} // namespace Tessary::Assistant
