#pragma once

#include "assistant/AssistantModel.h"
#include "assistant/AssistantReply.h"
#include "assistant/AssistantRequest.h"
#include "assistant/AssistantSecrets.h"
#include "assistant/AssistantSettingsStore.h"
#include "assistant/IAssistantProvider.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace Tessary::Assistant {

// The one door to the language-model providers. Holds no state between calls; every operation runs
// on the caller's (UI) thread.
class AssistantService {
public:
    // A fixed provider, when given, serves every question and listing whatever the settings name.
    AssistantService(AssistantSettingsStore settings, AssistantSecrets secrets,
                     std::shared_ptr<IAssistantProvider> fixedProvider = nullptr);

    const AssistantSettingsStore& Settings() const noexcept { return m_settings; }
    const AssistantSecrets& Secrets() const noexcept { return m_secrets; }

    // One question; onText (or none) receives the answer piece by piece.
    QCoro::Task<AssistantReply> AskAsync(AssistantRequest request, AssistantTextCallback onText,
                                         Platform::Core::CancellationToken cancellation) const;

    // The models of a provider at an endpoint (none: the public one), with the given key or, when it
    // is blank, the saved one.
    QCoro::Task<QList<AssistantModel>> ModelsAsync(AssistantProvider provider, std::optional<QString> endpoint,
                                                   std::optional<QString> key,
                                                   Platform::Core::CancellationToken cancellation) const;

    // Asks the saved provider "Reply with the single word OK.".
    QCoro::Task<AssistantReply> TestAsync(Platform::Core::CancellationToken cancellation) const;

    // The saved settings after Checked, or the AssistantException that says what is missing.
    AssistantSettings Ready() const;

    // The host a provider's saved key may be sent to: the one it was saved for; for a key saved
    // without one, the saved endpoint's host when the saved settings are that provider's, else the
    // provider's own.
    QString KeyHost(AssistantProvider provider) const;
    // The host of the settings' endpoint (lower case); empty when it has none.
    static QString HostOf(const AssistantSettings& settings);

    // A new client for the provider.
    static std::shared_ptr<IAssistantProvider> ProviderFor(AssistantProvider provider);

    // The messages sent for one request: the trimmed, scrubbed history and the context block.
    static QList<AssistantMessage> Messages(const AssistantRequest& request);

    // The fixed system prompt, CRLF line ends.
    static const QString& SystemPrompt();

private:
    // The saved key of the settings' provider (none when there is none), or the AssistantException
    // that refuses it for a host it was not saved for, ending with the advice.
    std::optional<QString> SavedKeyFor(const AssistantSettings& settings, const QString& advice) const;

    AssistantSettingsStore m_settings;
    AssistantSecrets m_secrets;
    std::shared_ptr<IAssistantProvider> m_fixed;
};

} // namespace Tessary::Assistant
