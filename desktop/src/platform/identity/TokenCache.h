#pragma once

#include "platform/identity/AccessToken.h"
#include "platform/secrets/ISecretStorage.h"

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <optional>

namespace Tessary::Platform::Identity {

// The tokens of the browser sign-in, kept only in the operating system's protected storage as one
// item (never in a plain file): per account its latest refresh token, and access tokens by
// account, tenant and scopes. Every read and every change goes to the storage; the items of one
// process change one at a time. A storage that fails gives TokenCachePersistenceException.
class TokenCache {
public:
    struct Account {
        QString HomeAccountId;
        QString Username;
        QString RefreshToken;
    };

    explicit TokenCache(std::shared_ptr<Secrets::ISecretStorage> storage);

    // An access token that is still good for at least five minutes after now.
    std::optional<AccessToken> FindAccessToken(const QString& homeAccountId, const QString& tenant,
                                               const QStringList& scopes, const QDateTime& now) const;
    std::optional<Account> FindAccount(const QString& homeAccountId) const;

    // Keeps the account's refresh token (when one came) and the access token; drops expired ones.
    void Save(const Account& account, const QString& tenant, const QStringList& scopes, const AccessToken& token,
              const QDateTime& now);

private:
    std::shared_ptr<Secrets::ISecretStorage> m_storage;
};

} // namespace Tessary::Platform::Identity
