#pragma once

#include "assistant/IAssistantProvider.h"

namespace Tessary::Assistant::Providers {

// The OpenAI Chat Completions API: one streamed chat completion that may offer the actions as
// function tools, and the list of chat models. Holds no state; a new instance may serve each call.
class OpenAIProvider : public IAssistantProvider {
public:
    // "gpt-" or "o" and a digit at the start (any case), and none of the excluded words.
    static bool IsChatModel(const QString& id);

    // The body of an ask, compact JSON.
    static QByteArray AskBody(const AssistantSettings& settings, const QString& system,
                              const QList<AssistantMessage>& messages, const QList<AssistantAction>& actions);

    QCoro::Task<AssistantReply> AskAsync(AssistantSettings settings, QString key, QString system,
                                         AssistantMessageList messages, AssistantActionList actions,
                                         AssistantTextCallback onText,
                                         Platform::Core::CancellationToken cancellation) override;

    QCoro::Task<QList<AssistantModel>> ListModelsAsync(AssistantSettings settings, QString key,
                                                       Platform::Core::CancellationToken cancellation) override;
};

} // namespace Tessary::Assistant::Providers
