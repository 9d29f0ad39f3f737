#include "sql-access/SqlService.h"

#include "platform/core/Exceptions.h"
#include "platform/core/OrdinalText.h"
#include "platform/sqlclient/SqlConnectionString.h"
#include "platform/sqlclient/SqlException.h"
#include "sql-access/Schema/SchemaReader.h"
#include "sql-access/SqlLog.h"
#include "sql-access/SqlPasswordRequiredException.h"
#include "sql-access/SqlTokenPolicy.h"

#include <QElapsedTimer>
#include <QUrl>

namespace Tessary::Sql {

using namespace Platform::Core;
using namespace Platform::SqlClient;

namespace {

constexpr int LoginFailedNumber = 18456;

QString ElapsedMilliseconds(const QElapsedTimer& timer)
{
    return QString::number(qRound64(double(timer.nsecsElapsed()) / 1e6));
}

} // namespace

SqlService::SqlService(Credential credential, SqlPasswords* passwords)
    : SqlService(std::move(credential), passwords, {})
{
}

SqlService::SqlService(Credential credential, SqlPasswords* passwords, ResourceGraphFactory resourceGraph)
    : m_credential(std::move(credential)), m_passwords(passwords ? *passwords : SqlPasswords::Shared()),
      m_resourceGraphFactory(std::move(resourceGraph))
{
}

QString SqlService::BuildConnectionString(const SqlTarget& target)
{
    if (target.Server.trimmed().isEmpty())
        throw ArgumentException(QStringLiteral("The server is missing."), QStringLiteral("Target.Server"));
    if (target.Database.trimmed().isEmpty())
        throw ArgumentException(QStringLiteral("The database is missing."), QStringLiteral("Target.Database"));
    const auto flag = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    return SqlConnectionStringBuilder()
        .Add(QStringLiteral("Data Source"), target.Server.trimmed())
        .Add(QStringLiteral("Initial Catalog"), target.Database.trimmed())
        .Add(QStringLiteral("Encrypt"), QStringLiteral("True"))
        .Add(QStringLiteral("Trust Server Certificate"), flag(target.TrustServerCertificate))
        .Add(QStringLiteral("Integrated Security"), flag(target.SignIn == SqlSignIn::Windows))
        .Add(QStringLiteral("Application Name"), QStringLiteral("Tessary"))
        .Add(QStringLiteral("Connect Timeout"), QStringLiteral("60"))
        .ToString();
}

SqlCredential SqlService::CreateLoginCredential(const SqlTarget& target)
{
    if (!target.UserName || target.UserName->trimmed().isEmpty())
        throw ArgumentException(QStringLiteral("A SQL login needs a user name."), QStringLiteral("Target"));
    const std::optional<QString> password = m_passwords.Get(target.Server, *target.UserName);
    if (!password)
        throw SqlPasswordRequiredException(target.Server.trimmed(), target.UserName->trimmed(), false);
    return SqlCredential(target.UserName->trimmed(), *password);
}

SqlService::Credential SqlService::GetCredential() const
{
    if (!m_credential)
        throw InvalidOperationException(
            QStringLiteral("Sign in to Tessary first. Entra sign-in to SQL and listing Azure databases need it."));
    return m_credential;
}

QString SqlService::ScopeFor(const QString& resource)
{
    QString scope = resource;
    while (scope.endsWith(QLatin1Char('/')))
        scope.chop(1);
    return scope + QStringLiteral("/.default");
}

std::optional<QString> SqlService::TenantFromAuthority(const std::optional<QString>& authority)
{
    if (!authority)
        return std::nullopt;
    const QUrl url(*authority, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    QString path = url.path(QUrl::FullyDecoded);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString tenant = path.section(QLatin1Char('/'), 0, 0);
    if (tenant.isEmpty() || OrdinalText::EqualsIgnoreCase(tenant, u"common")
        || OrdinalText::EqualsIgnoreCase(tenant, u"organizations"))
        return std::nullopt;
    return tenant;
}

SqlAccessToken SqlService::GetAccessTokenAsync(Platform::Identity::TokenCredential& credential, const QString& resource,
                                               const QString& authority, CancellationToken token)
{
    SqlTokenPolicy::Check(resource, authority);
    const Platform::Identity::TokenRequestContext context{{ScopeFor(resource)}, TenantFromAuthority(authority)};
    const Platform::Identity::AccessToken got = credential.GetTokenAsync(context, token);
    return SqlAccessToken{got.Token, std::chrono::system_clock::time_point(
                                         std::chrono::milliseconds(got.ExpiresOn.toMSecsSinceEpoch()))};
}

QString SqlService::Describe(const SqlTarget& target)
{
    const QString signIn = target.SignIn == SqlSignIn::SqlLogin  ? QStringLiteral("a SQL login")
                           : target.SignIn == SqlSignIn::Windows ? QStringLiteral("Windows sign-in")
                                                                 : QStringLiteral("Entra");
    return target.Database + QStringLiteral(" on ") + target.Server + QStringLiteral(" with ") + signIn
        + (target.TrustServerCertificate ? QStringLiteral(", trusting its certificate") : QString());
}

std::unique_ptr<SqlConnection> SqlService::OpenAsync(const SqlTarget& target, CancellationToken token)
{
    auto connection = std::make_unique<SqlConnection>(BuildConnectionString(target));
    if (target.SignIn == SqlSignIn::Entra) {
        connection->SetAccessTokenCallback(
            [credential = GetCredential()](const QString& resource, const QString& authority, CancellationToken request) {
                return GetAccessTokenAsync(*credential, resource, authority, request);
            });
    } else if (target.SignIn == SqlSignIn::SqlLogin) {
        connection->SetCredential(CreateLoginCredential(target));
    }

    QElapsedTimer timer;
    timer.start();
    try {
        connection->OpenAsync(token);
        SqlLog::Write(QStringLiteral("Opened %1 in %2 ms, SQL Server %3")
                          .arg(Describe(target), ElapsedMilliseconds(timer), connection->ServerVersion()));
        return connection;
    } catch (const SqlException& e) {
        if (e.Number() != LoginFailedNumber || target.SignIn != SqlSignIn::SqlLogin) {
            SqlLog::Error(QStringLiteral("Opening %1 after %2 ms").arg(Describe(target), ElapsedMilliseconds(timer)),
                          std::current_exception());
            connection.reset();
            throw;
        }
        SqlLog::Write(QStringLiteral("Opening %1: SQL Server refused the login's password (18456)").arg(Describe(target)));
        connection.reset();
        m_passwords.Forget(target.Server, *target.UserName);
        throw SqlPasswordRequiredException(target.Server.trimmed(), target.UserName->trimmed(), true,
                                           std::current_exception());
    } catch (...) {
        SqlLog::Error(QStringLiteral("Opening %1 after %2 ms").arg(Describe(target), ElapsedMilliseconds(timer)),
                      std::current_exception());
        connection.reset();
        throw;
    }
}

Schema::DatabaseSchema SqlService::ReadSchemaAsync(const SqlTarget& target, CancellationToken token)
{
    const std::unique_ptr<SqlConnection> connection = OpenAsync(target, token);
    Schema::DatabaseSchema schema = Schema::SchemaReader::ReadAsync(*connection, token);
    connection->Close();
    return schema;
}

} // namespace Tessary::Sql
