#pragma once

#include "assistant/AssistantProvider.h"
#include "foundation/Secrets/ISecretStore.h"

#include <QString>

#include <memory>
#include <optional>

namespace Tessary::Assistant {

// The provider keys, kept only in the secret store under "assistant-key:<provider>", each with the
// host it was saved for under "assistant-key-host:<provider>".
class AssistantSecrets {
public:
    explicit AssistantSecrets(std::shared_ptr<Core::ISecretStore> store) : m_store(std::move(store)) {}

    // "assistant-key:anthropic" or "assistant-key:openai".
    static QString Key(AssistantProvider provider);

    // A key that is not empty is stored for the provider.
    bool Has(AssistantProvider provider) const;

    // "assistant-key-host:anthropic" or "assistant-key-host:openai".
    static QString HostKey(AssistantProvider provider);

    // Stores the key trimmed, with the host it may be sent to (none: the host follows the saved
    // settings). A blank key, one holding a control character, or a secure store that cannot be
    // reached throws AssistantException.
    void Set(AssistantProvider provider, const QString& key, const std::optional<QString>& host = std::nullopt) const;
    // The host the key was saved for; none for a key saved without one.
    std::optional<QString> SavedHost(AssistantProvider provider) const;
    // Keeps the saved key for this host from now on.
    void SetHost(AssistantProvider provider, const QString& host) const;
    // Removes the key and its host.
    void Forget(AssistantProvider provider) const;

    Core::ISecretStore& Store() const { return *m_store; }

private:
    std::shared_ptr<Core::ISecretStore> m_store;
};

} // namespace Tessary::Assistant
