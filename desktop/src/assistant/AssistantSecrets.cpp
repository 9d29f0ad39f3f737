#include "assistant/AssistantSecrets.h"

#include "assistant/AssistantException.h"
#include "assistant/AssistantSettings.h"
#include "foundation/Secrets/SecureStoreUnavailableException.h"

#include <algorithm>

namespace Tessary::Assistant {

QString AssistantSecrets::Key(AssistantProvider provider)
{
    return QStringLiteral("assistant-key:") + AssistantSettings::NameOf(provider).toLower();
}

QString AssistantSecrets::HostKey(AssistantProvider provider)
{
    return QStringLiteral("assistant-key-host:") + AssistantSettings::NameOf(provider).toLower();
}

std::optional<QString> AssistantSecrets::SavedHost(AssistantProvider provider) const
{
    const std::optional<QString> host = m_store->Get(HostKey(provider));
    if (!host || host->isEmpty())
        return std::nullopt;
    return host;
}

void AssistantSecrets::SetHost(AssistantProvider provider, const QString& host) const
{
    m_store->Set(HostKey(provider), host);
}

void AssistantSecrets::Forget(AssistantProvider provider) const
{
    m_store->Remove(Key(provider));
    m_store->Remove(HostKey(provider));
}

bool AssistantSecrets::Has(AssistantProvider provider) const
{
    const std::optional<QString> key = m_store->Get(Key(provider));
    return key && !key->isEmpty();
}

void AssistantSecrets::Set(AssistantProvider provider, const QString& key, const std::optional<QString>& host) const
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        throw AssistantException(QStringLiteral("The key is empty."));
    // A key goes into a request header, where a line break or NUL cannot travel.
    if (std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        throw AssistantException(
            QStringLiteral("The key holds a line break or another control character. Paste it again."));
    try {
        // The old key goes first: were the host written and the new key refused, the old key would
        // stand with a host it was never saved for.
        m_store->Remove(Key(provider));
        if (host)
            m_store->Set(HostKey(provider), *host);
        else
            m_store->Remove(HostKey(provider));
        m_store->Set(Key(provider), trimmed);
    } catch (const Core::SecureStoreUnavailableException&) {
        throw AssistantException(QStringLiteral("The key could not be kept: the system's secure store cannot be "
                                                "reached. On Linux, install and unlock a keyring such as "
                                                "gnome-keyring."),
                                 std::current_exception());
    }
}

} // namespace Tessary::Assistant
