#include "platform/identity/InteractiveBrowserCredential.h"

#include "platform/core/Exceptions.h"
#include "platform/identity/IdentityExceptions.h"
#include "platform/identity/IdentityValidation.h"
#include "platform/identity/LoopbackRedirectListener.h"
#include "platform/identity/TokenCacheStorage.h"
#include "platform/secrets/MemorySecretStorage.h"

namespace Tessary::Platform::Identity {

using namespace Core;

namespace {

std::shared_ptr<Http::HttpClient> SharedClient()
{
    static const std::shared_ptr<Http::HttpClient> client = std::make_shared<Http::HttpClient>();
    return client;
}

// Keeps the failure kinds callers tell apart; wraps the rest with the credential's name.
template <class Work>
auto Guarded(Work work)
{
    try {
        return work();
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const ArgumentException&) {
        throw;
    } catch (const AuthenticationRequiredException&) {
        throw;
    } catch (const AuthenticationFailedException&) {
        throw;
    } catch (const std::exception& failure) {
        throw AuthenticationFailedException(
            QStringLiteral("The browser sign-in failed: ") + MessageOf(failure), std::current_exception());
    }
}

} // namespace

InteractiveBrowserCredential::InteractiveBrowserCredential(InteractiveBrowserCredentialOptions options)
    : m_options(std::move(options)),
      m_client(m_options.AuthorityHost, m_options.ClientId, m_options.Http ? m_options.Http : SharedClient()),
      m_record(m_options.AuthenticationRecord)
{
    if (!m_options.TenantId.isEmpty())
        IdentityValidation::ValidateTenantId(m_options.TenantId);
}

TokenCache& InteractiveBrowserCredential::Cache()
{
    // The storage opens on first use, so a failure to reach it surfaces as a persistence failure
    // of the request that needed it.
    std::call_once(m_cacheOnce, [this] {
        std::shared_ptr<Secrets::ISecretStorage> storage;
        if (!m_options.TokenCachePersistenceOptions) {
            storage = std::make_shared<Secrets::MemorySecretStorage>();
        } else {
            const TokenCachePersistenceOptions& persistence = *m_options.TokenCachePersistenceOptions;
            try {
                storage = persistence.OpenStorage ? persistence.OpenStorage(persistence.Name)
                                                  : TokenCacheStorage::Open(persistence.Name);
            } catch (const std::exception&) {
                throw TokenCachePersistenceException(
                    QStringLiteral("The token cache's protected storage could not be opened."), std::current_exception());
            }
        }
        m_cache = std::make_unique<TokenCache>(std::move(storage));
    });
    return *m_cache;
}

QString InteractiveBrowserCredential::HomeTenant() const
{
    if (!m_options.TenantId.isEmpty())
        return m_options.TenantId;
    std::lock_guard lock(m_recordLock);
    if (m_record && !m_record->TenantId.isEmpty())
        return m_record->TenantId;
    return AzureCloud::OrganizationsTenant();
}

AccessToken InteractiveBrowserCredential::GetTokenAsync(const TokenRequestContext& context,
                                                        CancellationToken cancellation)
{
    return Guarded([&] { return GetToken(context, cancellation); });
}

AccessToken InteractiveBrowserCredential::GetToken(const TokenRequestContext& context, CancellationToken cancellation)
{
    IdentityValidation::ValidateScopes(context.Scopes);
    const QString tenant = IdentityValidation::ResolveTenant(context.TenantId, HomeTenant(),
                                                             m_options.AdditionallyAllowedTenants)
                               .value_or(HomeTenant());

    std::optional<AuthenticationRecord> record;
    {
        std::lock_guard lock(m_recordLock);
        record = m_record;
    }
    std::exception_ptr refusal;
    if (record) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (auto cached = Cache().FindAccessToken(record->HomeAccountId, tenant, context.Scopes, now))
            return *cached;
        const std::optional<TokenCache::Account> account = Cache().FindAccount(record->HomeAccountId);
        if (account && !account->RefreshToken.isEmpty()) {
            try {
                const TokenGrant grant = m_client.RefreshAsync(tenant, context.Scopes, account->RefreshToken, cancellation);
                Cache().Save({record->HomeAccountId, record->Username, grant.RefreshToken}, tenant, context.Scopes,
                             grant.Access, now);
                return grant.Access;
            } catch (const OAuthErrorException& refused) {
                if (!refused.NeedsInteraction())
                    throw;
                refusal = std::current_exception();
            }
        }
    }
    if (m_options.DisableAutomaticAuthentication) {
        QString message = QStringLiteral("The remembered sign-in needs you to sign in again before it can get a token for %1.")
                              .arg(context.Scopes.join(u' '));
        // The service's own reason helps where signing in again cannot (a tenant the user is not in).
        if (refusal) {
            try {
                std::rethrow_exception(refusal);
            } catch (const OAuthErrorException& refused) {
                message += u' ' + refused.Message();
            }
        }
        throw AuthenticationRequiredException(message, refusal);
    }
    return SignInInteractively(tenant, context.Scopes, cancellation);
}

AuthenticationRecord InteractiveBrowserCredential::AuthenticateAsync(const TokenRequestContext& context,
                                                                     CancellationToken cancellation)
{
    return Guarded([&] {
        IdentityValidation::ValidateScopes(context.Scopes);
        const QString tenant = IdentityValidation::ResolveTenant(context.TenantId, HomeTenant(),
                                                                 m_options.AdditionallyAllowedTenants)
                                   .value_or(HomeTenant());
        SignInInteractively(tenant, context.Scopes, cancellation);
        std::lock_guard lock(m_recordLock);
        return *m_record;
    });
}

AccessToken InteractiveBrowserCredential::SignInInteractively(const QString& tenant, const QStringList& scopes,
                                                              CancellationToken cancellation)
{
    ThrowIfCancellationRequested(cancellation);
    // The cache is opened before the browser, so that a missing protected store is known before
    // the user signs in for nothing.
    TokenCache& cache = Cache();
    LoopbackRedirectListener listener;
    const QString redirectUri = QStringLiteral("http://%1:%2").arg(m_options.RedirectHost).arg(listener.Port());
    const Pkce pkce = Pkce::Generate();
    m_options.OpenBrowser(m_client.AuthorizeUrl(tenant, scopes, redirectUri, pkce));

    const QUrlQuery reply = listener.WaitForRedirectAsync(pkce.State, cancellation);
    if (reply.hasQueryItem(QStringLiteral("error"))) {
        QString description = reply.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
        description.replace(u'+', u' ');
        throw OAuthErrorException(QStringLiteral("The sign-in was not completed (%1): %2")
                                      .arg(reply.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded),
                                           description.trimmed()),
                                  reply.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded));
    }
    const QString code = reply.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        throw AuthenticationFailedException(QStringLiteral("The browser's reply held no authorization code."));

    const TokenGrant grant = m_client.RedeemCodeAsync(tenant, scopes, code, redirectUri, pkce.Verifier, cancellation);
    AuthenticationRecord record{grant.Username, m_client.AuthorityName(), grant.HomeAccountId, grant.TenantId,
                                m_client.ClientId()};
    // A sign-in to "organizations" lands in the user's own tenant: keep the token under that one,
    // where the remembered account will look for it.
    const bool generic = tenant.compare(AzureCloud::OrganizationsTenant(), Qt::CaseInsensitive) == 0 ||
                         tenant.compare(u"common", Qt::CaseInsensitive) == 0;
    cache.Save({record.HomeAccountId, record.Username, grant.RefreshToken},
               generic && !grant.TenantId.isEmpty() ? grant.TenantId : tenant, scopes, grant.Access,
               QDateTime::currentDateTimeUtc());
    std::lock_guard lock(m_recordLock);
    m_record = std::move(record);
    return grant.Access;
}

} // namespace Tessary::Platform::Identity
