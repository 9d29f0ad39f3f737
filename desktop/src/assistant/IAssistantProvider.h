#pragma once

#include "assistant/AssistantAction.h"
#include "assistant/AssistantMessage.h"
#include "assistant/AssistantModel.h"
#include "assistant/AssistantReply.h"
#include "assistant/AssistantSettings.h"
#include "platform/core/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace Tessary::Assistant {

// Receives one piece of answer text; the reader waits for the task before it reads on. An empty
// function means nobody listens.
using AssistantTextCallback = std::function<QCoro::Task<void>(QString piece)>;

// One provider client. Every operation runs on the caller's (UI) thread; only the HTTP exchange
// leaves it.
class IAssistantProvider {
public:
    virtual ~IAssistantProvider() = default;

    // Sends the messages (the last carries the context block) with the system prompt and the
    // actions as tools, and assembles the reply from the streamed events.
    virtual QCoro::Task<AssistantReply> AskAsync(AssistantSettings settings, QString key, QString system,
                                                 AssistantMessageList messages, AssistantActionList actions,
                                                 AssistantTextCallback onText,
                                                 Platform::Core::CancellationToken cancellation) = 0;

    // The models the key can use, newest first.
    virtual QCoro::Task<QList<AssistantModel>> ListModelsAsync(AssistantSettings settings, QString key,
                                                               Platform::Core::CancellationToken cancellation) = 0;
};

} // namespace Tessary::Assistant
