#pragma once

#include "assistant/AssistantProvider.h"
#include "foundation/Secrets/ISecretStore.h"

#include <QString>

#include <memory>

namespace Tessary::Assistant {

// The provider keys, kept only in the secret store under "assistant-key:<provider>".
class AssistantSecrets {
public:
    explicit AssistantSecrets(std::shared_ptr<Core::ISecretStore> store) : m_store(std::move(store)) {}

    // "assistant-key:anthropic" or "assistant-key:openai".
    static QString Key(AssistantProvider provider);

    // A key that is not empty is stored for the provider.
    bool Has(AssistantProvider provider) const;

    // Stores the key trimmed. A blank key, one holding a control character, or a secure store that
    // cannot be reached throws AssistantException.
    void Set(AssistantProvider provider, const QString& key) const;

    Core::ISecretStore& Store() const { return *m_store; }

private:
    std::shared_ptr<Core::ISecretStore> m_store;
};

} // namespace Tessary::Assistant
