#include "platform/identity/EntraTokenClient.h"

#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/identity/IdentityExceptions.h"
#include "platform/identity/IdentityValidation.h"

#include <QHostAddress>
#include <QUrlQuery>

namespace Tessary::Platform::Identity {

using namespace Core;

namespace {

// Every grant also asks for the user's identity and a refresh token.
QString ScopeText(const QStringList& scopes)
{
    QStringList all = scopes;
    for (const char* reserved : {"openid", "profile", "offline_access"}) {
        if (!all.contains(QString::fromLatin1(reserved)))
            all.append(QString::fromLatin1(reserved));
    }
    return all.join(u' ');
}

void Add(QByteArray& form, const char* name, const QString& value)
{
    if (!form.isEmpty())
        form += '&';
    form += name;
    form += '=';
    form += QUrl::toPercentEncoding(value);
}

QString Text(const JsonValue& object, const char* name)
{
    const JsonValue* member = object.Member(QString::fromLatin1(name));
    return member && member->IsString() ? member->AsString() : QString();
}

// The claims of a JWT or the client_info blob. They came straight from the token endpoint over
// TLS, so their signature needs no check here (OpenID Connect Core 3.1.3.7).
JsonValue DecodeSegment(const QString& base64Url)
{
    const QByteArray bytes =
        QByteArray::fromBase64(base64Url.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    try {
        JsonValue value = JsonReader::Parse(bytes);
        return value.IsObject() ? value : JsonValue::Object();
    } catch (const JsonException&) {
        return JsonValue::Object();
    }
}

bool IsLoopback(const QString& host)
{
    QHostAddress address;
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0 || (address.setAddress(host) && address.isLoopback());
}

} // namespace

EntraTokenClient::EntraTokenClient(QString authorityHost, QString clientId, std::shared_ptr<Http::HttpClient> http)
    : m_authority(authorityHost), m_clientId(std::move(clientId)), m_http(std::move(http))
{
    const QString scheme = m_authority.scheme();
    if (!m_authority.isValid() || m_authority.host().isEmpty() ||
        !(scheme == u"https" || (scheme == u"http" && IsLoopback(m_authority.host()))))
        throw ArgumentException(QStringLiteral("The sign-in authority must be an https address."),
                                QStringLiteral("authorityHost"));
    if (!m_http)
        m_http = std::make_shared<Http::HttpClient>();
}

QUrl EntraTokenClient::Endpoint(const QString& tenant, const char* leaf) const
{
    IdentityValidation::ValidateTenantId(tenant);
    QUrl url = m_authority;
    QString base = url.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + u'/' + tenant + QStringLiteral("/oauth2/v2.0/") + QString::fromLatin1(leaf));
    url.setQuery(QString());
    return url;
}

QUrl EntraTokenClient::AuthorizeUrl(const QString& tenant, const QStringList& scopes, const QString& redirectUri,
                                    const Pkce& pkce) const
{
    IdentityValidation::ValidateScopes(scopes);
    QUrl url = Endpoint(tenant, "authorize");
    QByteArray query;
    Add(query, "client_id", m_clientId);
    Add(query, "response_type", QStringLiteral("code"));
    Add(query, "redirect_uri", redirectUri);
    Add(query, "response_mode", QStringLiteral("query"));
    Add(query, "scope", ScopeText(scopes));
    Add(query, "state", QString::fromLatin1(pkce.State));
    Add(query, "code_challenge", QString::fromLatin1(pkce.Challenge));
    Add(query, "code_challenge_method", QStringLiteral("S256"));
    Add(query, "prompt", QStringLiteral("select_account"));
    Add(query, "client_info", QStringLiteral("1"));
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

TokenGrant EntraTokenClient::RedeemCodeAsync(const QString& tenant, const QStringList& scopes, const QString& code,
                                             const QString& redirectUri, const QByteArray& verifier,
                                             CancellationToken cancellation)
{
    QByteArray form;
    Add(form, "client_id", m_clientId);
    Add(form, "grant_type", QStringLiteral("authorization_code"));
    Add(form, "code", code);
    Add(form, "redirect_uri", redirectUri);
    Add(form, "code_verifier", QString::fromLatin1(verifier));
    Add(form, "scope", ScopeText(scopes));
    Add(form, "client_info", QStringLiteral("1"));
    return Post(tenant, std::move(form), cancellation);
}

TokenGrant EntraTokenClient::RefreshAsync(const QString& tenant, const QStringList& scopes,
                                          const QString& refreshToken, CancellationToken cancellation)
{
    IdentityValidation::ValidateScopes(scopes);
    QByteArray form;
    Add(form, "client_id", m_clientId);
    Add(form, "grant_type", QStringLiteral("refresh_token"));
    Add(form, "refresh_token", refreshToken);
    Add(form, "scope", ScopeText(scopes));
    Add(form, "client_info", QStringLiteral("1"));
    return Post(tenant, std::move(form), cancellation);
}

TokenGrant EntraTokenClient::Post(const QString& tenant, QByteArray form, CancellationToken cancellation)
{
    const QDateTime sent = QDateTime::currentDateTimeUtc();
    Http::HttpRequest request =
        Http::HttpRequest::Post(Endpoint(tenant, "token"), std::move(form), "application/x-www-form-urlencoded");
    request.Headers.append(Http::HttpHeader{"Accept", "application/json"});
    const Http::HttpResponse response = m_http->SendAsync(request, cancellation);

    JsonValue body;
    try {
        body = JsonReader::Parse(response.Body);
    } catch (const JsonException&) {
        throw AuthenticationFailedException(
            QStringLiteral("The sign-in service answered %1 without a readable reply.").arg(response.StatusCode));
    }
    if (!response.IsSuccessStatusCode() || body.Member(QStringLiteral("error"))) {
        const QString error = Text(body, "error");
        QString description = Text(body, "error_description").trimmed();
        description = description.left(description.indexOf(u'\n') < 0 ? description.size() : description.indexOf(u'\n')).trimmed();
        throw OAuthErrorException(QStringLiteral("The sign-in service refused the request (%1): %2")
                                      .arg(error.isEmpty() ? QString::number(response.StatusCode) : error, description),
                                  error);
    }

    TokenGrant grant;
    grant.Access.Token = Text(body, "access_token");
    if (grant.Access.Token.isEmpty())
        throw AuthenticationFailedException(QStringLiteral("The sign-in service gave no access token."));
    const JsonValue& expiresIn = body.MemberOr(QStringLiteral("expires_in"));
    std::optional<qint64> seconds = expiresIn.IsNumber() ? expiresIn.ToInt64() : std::nullopt;
    if (expiresIn.IsString())
        seconds = expiresIn.AsString().toLongLong();
    grant.Access.ExpiresOn = sent.addSecs(seconds.value_or(3600));
    grant.RefreshToken = Text(body, "refresh_token");

    const QStringList idToken = Text(body, "id_token").split(u'.');
    const JsonValue claims = idToken.size() >= 2 ? DecodeSegment(idToken[1]) : JsonValue::Object();
    const JsonValue clientInfo = DecodeSegment(Text(body, "client_info"));
    grant.Username = Text(claims, "preferred_username");
    if (grant.Username.isEmpty())
        grant.Username = Text(claims, "upn");
    grant.TenantId = Text(claims, "tid");
    const QString uid = Text(clientInfo, "uid");
    const QString utid = Text(clientInfo, "utid");
    grant.HomeAccountId = !uid.isEmpty() && !utid.isEmpty() ? uid + u'.' + utid
                                                            : Text(claims, "oid") + u'.' + grant.TenantId;
    return grant;
}

} // namespace Tessary::Platform::Identity
