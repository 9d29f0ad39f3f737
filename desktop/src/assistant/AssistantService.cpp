#include "assistant/AssistantService.h"

#include "assistant/AssistantException.h"

namespace Tessary::Assistant {

using Platform::Core::CancellationToken;

AssistantService::AssistantService(AssistantSettingsStore settings, AssistantSecrets secrets,
                                   std::shared_ptr<IAssistantProvider> fixedProvider)
    : m_settings(std::move(settings)), m_secrets(std::move(secrets)), m_fixed(std::move(fixedProvider))
{
}

AssistantSettings AssistantService::Ready() const
{
    throw AssistantException(QStringLiteral("The assistant is not built yet."));
}

QCoro::Task<AssistantReply> AssistantService::AskAsync(AssistantRequest, AssistantTextCallback, CancellationToken) const
{
    Ready();
    co_return AssistantReply{};
}

QCoro::Task<QList<AssistantModel>> AssistantService::ModelsAsync(AssistantProvider, std::optional<QString>,
                                                                 std::optional<QString>, CancellationToken) const
{
    Ready();
    co_return QList<AssistantModel>{};
}

QCoro::Task<AssistantReply> AssistantService::TestAsync(CancellationToken cancellation) const
{
    co_return co_await AskAsync(AssistantRequest{}, {}, cancellation);
}

std::shared_ptr<IAssistantProvider> AssistantService::ProviderFor(AssistantProvider) { return nullptr; }

QList<AssistantMessage> AssistantService::Messages(const AssistantRequest&) { return {}; }

const QString& AssistantService::SystemPrompt()
{
    static const QString prompt;
    return prompt;
}

} // namespace Tessary::Assistant
