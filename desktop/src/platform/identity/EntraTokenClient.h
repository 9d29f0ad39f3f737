#pragma once

#include "platform/core/Cancellation.h"
#include "platform/http/HttpClient.h"
#include "platform/identity/AccessToken.h"
#include "platform/identity/Pkce.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace Tessary::Platform::Identity {

// What a token endpoint gave for one grant, with the signed-in user read from the ID token.
struct TokenGrant {
    AccessToken Access;
    QString RefreshToken;
    QString Username;
    QString TenantId;
    QString HomeAccountId;
};

// The OAuth 2.0 endpoints of one authority host for one public client: the authorize address of
// a code flow with PKCE, and the code and refresh-token grants of a tenant's token endpoint.
class EntraTokenClient {
public:
    // ArgumentException for an authority that is not https (plain http only for a loopback host).
    EntraTokenClient(QString authorityHost, QString clientId, std::shared_ptr<Http::HttpClient> http);

    QUrl AuthorizeUrl(const QString& tenant, const QStringList& scopes, const QString& redirectUri,
                      const Pkce& pkce) const;

    TokenGrant RedeemCodeAsync(const QString& tenant, const QStringList& scopes, const QString& code,
                               const QString& redirectUri, const QByteArray& verifier,
                               Core::CancellationToken cancellation);

    TokenGrant RefreshAsync(const QString& tenant, const QStringList& scopes, const QString& refreshToken,
                            Core::CancellationToken cancellation);

    // The authority host's name as an authentication record keeps it.
    QString AuthorityName() const { return m_authority.host(); }
    const QString& ClientId() const noexcept { return m_clientId; }

private:
    QUrl Endpoint(const QString& tenant, const char* leaf) const;
    TokenGrant Post(const QString& tenant, QByteArray form, Core::CancellationToken cancellation);

    QUrl m_authority;
    QString m_clientId;
    std::shared_ptr<Http::HttpClient> m_http;
};

} // namespace Tessary::Platform::Identity
