#pragma once

#include "platform/identity/EntraTokenClient.h"
#include "platform/identity/InteractiveBrowserCredentialOptions.h"
#include "platform/identity/TokenCache.h"
#include "platform/identity/TokenCredential.h"

#include <mutex>

namespace Tessary::Platform::Identity {

// A credential that can also sign the user in on request.
class AuthenticatingCredential : public TokenCredential {
public:
    // Opens the browser for an interactive sign-in now and gives the record of the account.
    virtual AuthenticationRecord AuthenticateAsync(const TokenRequestContext& context,
                                                   Core::CancellationToken cancellation) = 0;
};

// The browser sign-in: OAuth 2.0 authorization code with PKCE (S256) and state, the system browser
// opened on the authorize address and the answer taken on a loopback listener. Tokens come
// silently from the cache, else by the account's refresh token at the tenant's token endpoint,
// else (unless automatic authentication is off) by a new browser sign-in.
//
// Failures other than cancellation and AuthenticationRequiredException come wrapped in
// AuthenticationFailedException, whose inner chain names the cause (TokenCachePersistenceException
// when the protected storage failed).
class InteractiveBrowserCredential : public AuthenticatingCredential {
public:
    explicit InteractiveBrowserCredential(InteractiveBrowserCredentialOptions options = {});

    AccessToken GetTokenAsync(const TokenRequestContext& context, Core::CancellationToken cancellation) override;
    AuthenticationRecord AuthenticateAsync(const TokenRequestContext& context,
                                           Core::CancellationToken cancellation) override;

    const InteractiveBrowserCredentialOptions& Options() const noexcept { return m_options; }

private:
    AccessToken GetToken(const TokenRequestContext& context, Core::CancellationToken cancellation);
    AccessToken SignInInteractively(const QString& tenant, const QStringList& scopes,
                                    Core::CancellationToken cancellation);
    QString HomeTenant() const;
    TokenCache& Cache();

    InteractiveBrowserCredentialOptions m_options;
    EntraTokenClient m_client;
    std::once_flag m_cacheOnce;
    std::unique_ptr<TokenCache> m_cache;
    mutable std::mutex m_recordLock;
    std::optional<AuthenticationRecord> m_record;
};

} // namespace Tessary::Platform::Identity
