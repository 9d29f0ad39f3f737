#pragma once

#include <QString>
#include <QtGlobal>

namespace Tessary::Assistant {

// Who speaks in one turn of the conversation history.
enum class AssistantRole : qint32 {
    User = 0,
    Assistant = 1,
    Action = 2,
    Result = 3,
};

// The member's name ("User", "Assistant", ...).
QString ToString(AssistantRole role);

} // namespace Tessary::Assistant
