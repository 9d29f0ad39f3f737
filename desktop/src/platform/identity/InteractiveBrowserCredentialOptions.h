#pragma once

#include "platform/http/HttpClient.h"
#include "platform/identity/AuthenticationRecord.h"
#include "platform/identity/AzureCloud.h"
#include "platform/identity/SystemBrowser.h"
#include "platform/secrets/ISecretStorage.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Tessary::Platform::Identity {

// Where the token cache lives: one protected item under this name. There is no unencrypted
// fallback: when the protected storage cannot be had, the cache fails instead.
struct TokenCachePersistenceOptions {
    QString Name = QStringLiteral("tokencache");
    // Makes the protected item; the default opens the operating system's store. Tests hand in an
    // in-memory one. Failures surface as TokenCachePersistenceException.
    std::function<std::shared_ptr<Secrets::ISecretStorage>(const QString& name)> OpenStorage{};
};

struct InteractiveBrowserCredentialOptions {
    // A remembered sign-in: tokens come silently for its account.
    std::optional<Identity::AuthenticationRecord> AuthenticationRecord{};
    // A token request that needs the user fails with AuthenticationRequiredException instead of
    // opening the browser; AuthenticateAsync still opens it.
    bool DisableAutomaticAuthentication = false;
    // None keeps tokens in memory only for this credential's life.
    std::optional<Identity::TokenCachePersistenceOptions> TokenCachePersistenceOptions{};
    // Tenants a request may name besides the credential's own; "*" allows any.
    QStringList AdditionallyAllowedTenants{};
    // Empty: the record's tenant, else "organizations".
    QString TenantId{};
    QString ClientId = AzureCloud::PublicClientId();
    QString AuthorityHost = AzureCloud::AuthorityHost();
    // The host name in the redirect address; the listener binds 127.0.0.1 whatever it says.
    QString RedirectHost = QStringLiteral("localhost");
    BrowserLauncher OpenBrowser = &SystemBrowser::Open;
    // None: one client shared by every credential.
    std::shared_ptr<Http::HttpClient> Http{};
};

} // namespace Tessary::Platform::Identity
