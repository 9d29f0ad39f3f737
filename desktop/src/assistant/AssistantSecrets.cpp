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

bool AssistantSecrets::Has(AssistantProvider provider) const
{
    const std::optional<QString> key = m_store->Get(Key(provider));
    return key && !key->isEmpty();
}

void AssistantSecrets::Set(AssistantProvider provider, const QString& key) const
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        throw AssistantException(QStringLiteral("The key is empty."));
    // A key goes into a request header, where a line break or NUL cannot travel.
    if (std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        throw AssistantException(
            QStringLiteral("The key holds a line break or another control character. Paste it again."));
    try {
        m_store->Set(Key(provider), trimmed);
    } catch (const Core::SecureStoreUnavailableException&) {
        throw AssistantException(QStringLiteral("The key could not be kept: the system's secure store cannot be "
                                                "reached. On Linux, install and unlock a keyring such as "
                                                "gnome-keyring."),
                                 std::current_exception());
    }
}

} // namespace Tessary::Assistant
