#pragma once

#include "assistant/IAssistantProvider.h"

namespace Tessary::Assistant::Providers {

// The Anthropic Messages API: one streamed ask that may offer the actions as tools, and the model
// list. Holds no state; a new instance may serve each call.
class AnthropicProvider : public IAssistantProvider {
public:
    // The model belongs to a current family (trimmed, ignoring case).
    static bool IsCurrent(const QString& model);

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
