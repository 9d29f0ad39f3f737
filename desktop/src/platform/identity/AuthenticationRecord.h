#pragma once

#include <QByteArray>
#include <QString>

namespace Tessary::Platform::Identity {

// Who signed in, where and through which client: enough to get tokens silently later. Holds no
// secret; the tokens stay in the token cache.
struct AuthenticationRecord {
    QString Username;
    QString Authority;     // the authority host's name, "login.microsoftonline.com"
    QString HomeAccountId; // "<object id>.<home tenant id>"
    QString TenantId;
    QString ClientId;

    friend bool operator==(const AuthenticationRecord&, const AuthenticationRecord&) = default;

    // A small JSON object: "username", "authority", "homeAccountId", "tenantId", "clientId", "version".
    QByteArray Serialize() const;
    // JsonException when the text is not JSON or not a JSON object; absent members read as empty.
    static AuthenticationRecord Deserialize(const QByteArray& json);
};

} // namespace Tessary::Platform::Identity
