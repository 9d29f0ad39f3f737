#pragma once

#include "platform/identity/TokenCredential.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlCredential.h"
#include "sql-access/ISqlService.h"
#include "sql-access/SqlPasswords.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Tessary::Core::Resources {
class IResourceGraphService;
}

namespace Tessary::Platform::Core {
class JsonValue;
}

namespace Tessary::Sql {

// Turns targets into open, signed-in connections, and lists, tests and reads over them. Cheap and
// short-lived: one per operation, over the current credential (or none) and the password keeper.
class SqlService : public ISqlService {
public:
    using Credential = std::shared_ptr<Platform::Identity::TokenCredential>;
    using ResourceGraphFactory = std::function<std::shared_ptr<Core::Resources::IResourceGraphService>(Credential)>;

    // No keeper means the process-wide one.
    SqlService(Credential credential, SqlPasswords* passwords = nullptr);
    // Tests: how the Azure listing's Resource Graph client is made.
    SqlService(Credential credential, SqlPasswords* passwords, ResourceGraphFactory resourceGraph);

    QList<SqlDatabaseInfo> GetAzureDatabasesAsync(const std::optional<QString>& tenantId,
                                                  Platform::Core::CancellationToken token) override;
    QList<QString> GetServerDatabasesAsync(const SqlTarget& target, Platform::Core::CancellationToken token) override;
    SqlConnectionReport TestAsync(const SqlTarget& target, Platform::Core::CancellationToken token) override;
    std::unique_ptr<Platform::SqlClient::SqlConnection> OpenAsync(const SqlTarget& target,
                                                                  Platform::Core::CancellationToken token) override;
    Schema::DatabaseSchema ReadSchemaAsync(const SqlTarget& target, Platform::Core::CancellationToken token) override;

    // Data Source, Initial Catalog, Encrypt, Trust Server Certificate, Integrated Security,
    // Application Name and Connect Timeout, in that order, every value quoted so that it can never
    // add or override a keyword. No user and no password.
    static QString BuildConnectionString(const SqlTarget& target);
    // The trimmed user name and the kept password; SqlPasswordRequiredException when none is kept.
    Platform::SqlClient::SqlCredential CreateLoginCredential(const SqlTarget& target);
    Credential GetCredential() const;
    // A token for the resource the server names, in the authority's tenant; refuses (before asking
    // the credential) a resource that is not Azure SQL or an authority that is not Entra ID.
    static Platform::SqlClient::SqlAccessToken GetAccessTokenAsync(Platform::Identity::TokenCredential& credential,
                                                                  const QString& resource, const QString& authority,
                                                                  Platform::Core::CancellationToken token);
    // The resource without trailing slashes, then "/.default".
    static QString ScopeFor(const QString& resource);
    // The first path segment of an absolute authority, unless it is "common" or "organizations".
    static std::optional<QString> TenantFromAuthority(const std::optional<QString>& authority);
    // "<database> on <server> with <sign-in>[, trusting its certificate]", fields as stored.
    static QString Describe(const SqlTarget& target);

    // The logical server's name in an Azure resource id: the segment after "/servers/".
    static QString ServerNameFromId(const QString& resourceId);
    // A listing row's string property; "" when missing, null or not a string.
    static QString GetText(const Platform::Core::JsonValue& row, const QString& propertyName);
    // The Resource Graph query of Azure SQL databases.
    static const QString& AzureDatabasesQuery();

private:
    std::shared_ptr<Core::Resources::IResourceGraphService> ResourceGraph();

    Credential m_credential;
    SqlPasswords& m_passwords;
    ResourceGraphFactory m_resourceGraphFactory;
    std::mutex m_resourceGraphLock;
    std::shared_ptr<Core::Resources::IResourceGraphService> m_resourceGraph;
};

} // namespace Tessary::Sql
