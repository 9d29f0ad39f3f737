#include "sql-access/SqlTokenPolicy.h"

#include "platform/core/Exceptions.h"
#include "platform/core/OrdinalText.h"

#include <QUrl>

namespace Tessary::Sql::SqlTokenPolicy {

namespace OrdinalText = Platform::Core::OrdinalText;

namespace {

// The Azure SQL Database resource of each cloud: public, US Government, China, Germany.
constexpr const char16_t* AzureSqlHosts[] = {
    u"database.windows.net",
    u"database.usgovcloudapi.net",
    u"database.chinacloudapi.cn",
    u"database.cloudapi.de",
};

// Entra ID sign-in hosts of the same clouds, with the older public-cloud names servers still send.
constexpr const char16_t* AuthorityHosts[] = {
    u"login.microsoftonline.com",
    u"login.windows.net",
    u"login.microsoft.com",
    u"login.microsoftonline.us",
    u"login.chinacloudapi.cn",
    u"login.partner.microsoftonline.cn",
    u"login.microsoftonline.de",
};

template <size_t N>
bool HostIsOneOf(const QUrl& url, const char16_t* const (&hosts)[N])
{
    const QString host = url.host(QUrl::FullyDecoded);
    for (const char16_t* candidate : hosts)
        if (OrdinalText::EqualsIgnoreCase(host, QStringView(candidate)))
            return true;
    return false;
}

// An absolute https address with nothing that could point it elsewhere: no user, no port but the
// default, no query or fragment.
bool IsPlainHttps(const QUrl& url)
{
    return url.isValid() && url.scheme() == u"https" && url.userInfo().isEmpty() && (url.port() == -1 || url.port() == 443)
        && !url.hasQuery() && !url.hasFragment();
}

} // namespace

bool IsAzureSqlResource(const QString& resource)
{
    QString trimmed = resource;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QUrl url(trimmed, QUrl::StrictMode);
    return IsPlainHttps(url) && url.path().isEmpty() && HostIsOneOf(url, AzureSqlHosts);
}

bool IsEntraAuthority(const QString& authority)
{
    const QUrl url(authority, QUrl::StrictMode);
    return IsPlainHttps(url) && HostIsOneOf(url, AuthorityHosts);
}

void Check(const QString& resource, const QString& authority)
{
    if (!IsAzureSqlResource(resource))
        throw Platform::Core::InvalidOperationException(
            QStringLiteral("The server asked for an Entra token for a resource that is not Azure SQL (%1), so Tessary "
                           "sent none.")
                .arg(resource.left(200)));
    if (!IsEntraAuthority(authority))
        throw Platform::Core::InvalidOperationException(
            QStringLiteral("The server named a sign-in authority that is not Microsoft Entra ID (%1), so Tessary sent no "
                           "token.")
                .arg(authority.left(200)));
}

} // namespace Tessary::Sql::SqlTokenPolicy
