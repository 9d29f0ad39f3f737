#pragma once

#include "assistant/AssistantAction.h"
#include "assistant/AssistantCall.h"
#include "platform/core/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace Tessary::Assistant {

// The actions offered to the model and the function that runs one call; the workspace supplies it.
struct AssistantActions {
    using RunFunction = std::function<QCoro::Task<QString>(AssistantCall call, Platform::Core::CancellationToken cancellation)>;

    // The actions the model may call, in the order they are offered.
    AssistantActionList Offered{};
    // Runs one call on the UI thread and gives the text that goes back to the model as its result.
    RunFunction Run{};

    QString ToString() const;
};

} // namespace Tessary::Assistant
