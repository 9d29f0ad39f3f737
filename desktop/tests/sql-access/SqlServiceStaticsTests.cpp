#include "support/secrets/FakeSecretStore.h"

#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/sqlclient/SqlConnectionString.h"
#include "sql-access/SqlPasswordRequiredException.h"
#include "sql-access/SqlService.h"
#include "sql-access/SqlTokenPolicy.h"

#include <gtest/gtest.h>

using namespace Tessary::Platform::Core;
using namespace Tessary::Sql;
using Tessary::Platform::SqlClient::SqlConnectionString;

namespace {

SqlTarget Target(const QString& server, const QString& database, SqlSignIn signIn = SqlSignIn::SqlLogin,
                 bool trust = false, std::optional<QString> user = QStringLiteral("sa"))
{
    return SqlTarget{server, database, signIn, trust, std::move(user)};
}

// A credential that records what it was asked for.
struct RecordingCredential : Tessary::Platform::Identity::TokenCredential {
    Tessary::Platform::Identity::AccessToken GetTokenAsync(const Tessary::Platform::Identity::TokenRequestContext& context,
                                                           CancellationToken) override
    {
        Requests.append(context);
        return {QStringLiteral("token-text"), QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL, Qt::UTC)};
    }
    QList<Tessary::Platform::Identity::TokenRequestContext> Requests;
};

} // namespace

TEST(SqlServiceConnectionString, KeywordsOrderAndValues)
{
    EXPECT_EQ(SqlService::BuildConnectionString(Target(QStringLiteral("  sql01,1433 "), QStringLiteral(" Sales "))),
              QStringLiteral("Data Source=sql01,1433;Initial Catalog=Sales;Encrypt=True;Trust Server Certificate=False;"
                             "Integrated Security=False;Application Name=Tessary;Connect Timeout=60"));
    EXPECT_EQ(SqlService::BuildConnectionString(Target(QStringLiteral("h\\inst"), QStringLiteral("d"), SqlSignIn::Windows,
                                                       true, QStringLiteral("ignored"))),
              QStringLiteral("Data Source=h\\inst;Initial Catalog=d;Encrypt=True;Trust Server Certificate=True;"
                             "Integrated Security=True;Application Name=Tessary;Connect Timeout=60"));
}

TEST(SqlServiceConnectionString, HostileNamesStayOneValue)
{
    struct Case { const char16_t* server; const char16_t* database; };
    const Case cases[] = {
        {u"srv;Password=x", u"db"},
        {u"srv", u"db;Integrated Security=True"},
        {u"srv", u"Sales\";Trust Server Certificate=True;x=\""},
        {u"srv", u"O'Brien's; Encrypt=False"},
        {u"srv", u"a=b"},
        {u"srv", u"\"quoted\""},
        {u"srv", u"'single'"},
        {u"srv", u"db;Application Name=evil;Connect Timeout=1"},
        {u"evil;Data Source=other", u"db"},
        {u"srv", u"  inner  blanks  "},
    };
    for (const Case& c : cases) {
        const SqlTarget target = Target(QString::fromUtf16(c.server), QString::fromUtf16(c.database));
        const QString text = SqlService::BuildConnectionString(target);
        const SqlConnectionString parsed = SqlConnectionString::Parse(text);
        EXPECT_EQ(parsed.DataSource, target.Server.trimmed()) << text.toStdString();
        EXPECT_EQ(parsed.InitialCatalog, target.Database.trimmed()) << text.toStdString();
        EXPECT_TRUE(parsed.Encrypt);
        EXPECT_FALSE(parsed.TrustServerCertificate);
        EXPECT_FALSE(parsed.IntegratedSecurity);
        EXPECT_EQ(parsed.ApplicationName, QStringLiteral("Tessary"));
        EXPECT_EQ(parsed.ConnectTimeoutSeconds, 60);
    }
}

TEST(SqlServiceConnectionString, BlankServerOrDatabaseIsRefused)
{
    const auto paramName = [](const SqlTarget& target) {
        try {
            SqlService::BuildConnectionString(target);
        } catch (const ArgumentException& e) {
            return e.ParamName();
        }
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(paramName(Target(QStringLiteral(" \t"), QStringLiteral("db"))), QStringLiteral("Target.Server"));
    EXPECT_EQ(paramName(Target(QString(), QString())), QStringLiteral("Target.Server"));
    EXPECT_EQ(paramName(Target(QStringLiteral("srv"), QStringLiteral("  "))), QStringLiteral("Target.Database"));
}

TEST(SqlServiceDescribe, UsesFieldsAsStored)
{
    struct Case { SqlTarget target; const char* text; };
    const Case cases[] = {
        {Target(QStringLiteral("S"), QStringLiteral("D"), SqlSignIn::SqlLogin, true), "D on S with a SQL login, trusting its certificate"},
        {Target(QStringLiteral(" S "), QStringLiteral("D"), SqlSignIn::Windows), "D on  S  with Windows sign-in"},
        {Target(QStringLiteral("S"), QStringLiteral("D"), SqlSignIn::Entra), "D on S with Entra"},
        {Target(QStringLiteral("S"), QStringLiteral("D"), SqlSignIn(7)), "D on S with Entra"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlService::Describe(c.target), QString::fromLatin1(c.text));
}

TEST(SqlServiceEntra, TenantFromAuthority)
{
    struct Case { std::optional<QString> authority; std::optional<QString> tenant; };
    const Case cases[] = {
        {QStringLiteral("https://login.microsoftonline.com/72f988bf-86f1-41af-91ab-2d7cd011db47"), QStringLiteral("72f988bf-86f1-41af-91ab-2d7cd011db47")},
        {QStringLiteral("https://login.windows.net/contoso.onmicrosoft.com/v2.0"), QStringLiteral("contoso.onmicrosoft.com")},
        {QStringLiteral("https://login.microsoftonline.com//tid//"), QStringLiteral("tid")},
        {QStringLiteral("https://login.microsoftonline.com/common/"), std::nullopt},
        {QStringLiteral("https://login.microsoftonline.com/Organizations"), std::nullopt},
        {QStringLiteral("https://login.microsoftonline.com/COMMON/oauth2"), std::nullopt},
        {QStringLiteral("https://login.microsoftonline.com///"), std::nullopt},
        {QStringLiteral("https://login.microsoftonline.com"), std::nullopt},
        {QStringLiteral("login.microsoftonline.com/tid"), std::nullopt},
        {QStringLiteral("/tid"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlService::TenantFromAuthority(c.authority), c.tenant) << c.authority.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(SqlServiceEntra, ScopeDropsTrailingSlashes)
{
    EXPECT_EQ(SqlService::ScopeFor(QStringLiteral("https://database.windows.net/")), QStringLiteral("https://database.windows.net/.default"));
    EXPECT_EQ(SqlService::ScopeFor(QStringLiteral("https://database.windows.net///")), QStringLiteral("https://database.windows.net/.default"));
    EXPECT_EQ(SqlService::ScopeFor(QStringLiteral("https://database.windows.net")), QStringLiteral("https://database.windows.net/.default"));
}

TEST(SqlServiceEntra, OnlyAzureSqlResourcesAndEntraAuthorities)
{
    struct Case { const char* value; bool accepted; };
    const Case resources[] = {
        {"https://database.windows.net/", true},
        {"https://database.windows.net", true},
        {"https://DATABASE.windows.net//", true},
        {"https://database.usgovcloudapi.net/", true},
        {"https://database.chinacloudapi.cn/", true},
        {"https://database.cloudapi.de/", true},
        {"https://management.azure.com/", false},
        {"https://graph.microsoft.com/", false},
        {"https://vault.azure.net", false},
        {"http://database.windows.net/", false},
        {"https://database.windows.net.evil.example/", false},
        {"https://evil.example/database.windows.net/", false},
        {"https://database.windows.net/x", false},
        {"https://user@database.windows.net/", false},
        {"https://database.windows.net:8443/", false},
        {"https://database.windows.net/?x=1", false},
        {"database.windows.net", false},
        {"", false},
    };
    for (const Case& c : resources)
        EXPECT_EQ(SqlTokenPolicy::IsAzureSqlResource(QString::fromLatin1(c.value)), c.accepted) << c.value;

    const Case authorities[] = {
        {"https://login.microsoftonline.com/tid", true},
        {"https://login.windows.net/tid/", true},
        {"https://login.microsoftonline.us/tid", true},
        {"https://login.chinacloudapi.cn/tid", true},
        {"https://LOGIN.MICROSOFTONLINE.COM/common", true},
        {"https://login.microsoftonline.com.evil.example/tid", false},
        {"http://login.microsoftonline.com/tid", false},
        {"https://evil.example/tid", false},
        {"https://login.microsoftonline.com:444/tid", false},
        {"login.microsoftonline.com/tid", false},
        {"", false},
    };
    for (const Case& c : authorities)
        EXPECT_EQ(SqlTokenPolicy::IsEntraAuthority(QString::fromLatin1(c.value)), c.accepted) << c.value;
}

TEST(SqlServiceEntra, TokenRequestGoesOutOnlyForAcceptedPairs)
{
    RecordingCredential credential;
    const auto token = SqlService::GetAccessTokenAsync(credential, QStringLiteral("https://database.windows.net/"),
                                                       QStringLiteral("https://login.microsoftonline.com/tenant-1/"), {});
    EXPECT_EQ(token.Token, QStringLiteral("token-text"));
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(token.ExpiresOn.time_since_epoch()).count(),
              1'800'000'000'000LL);
    ASSERT_EQ(credential.Requests.size(), 1);
    EXPECT_EQ(credential.Requests[0].Scopes, QStringList{QStringLiteral("https://database.windows.net/.default")});
    EXPECT_EQ(credential.Requests[0].TenantId, QStringLiteral("tenant-1"));

    SqlService::GetAccessTokenAsync(credential, QStringLiteral("https://database.windows.net"),
                                    QStringLiteral("https://login.microsoftonline.com/common"), {});
    EXPECT_FALSE(credential.Requests[1].TenantId) << "common means the home tenant";

    EXPECT_THROW(SqlService::GetAccessTokenAsync(credential, QStringLiteral("https://management.azure.com/"),
                                                 QStringLiteral("https://login.microsoftonline.com/t"), {}),
                 InvalidOperationException);
    EXPECT_THROW(SqlService::GetAccessTokenAsync(credential, QStringLiteral("https://database.windows.net/"),
                                                 QStringLiteral("https://evil.example/t"), {}),
                 InvalidOperationException);
    EXPECT_EQ(credential.Requests.size(), 2) << "a refused request never reaches the credential";
}

TEST(SqlServiceCredentials, LoginCredentialAndTokenCredential)
{
    auto store = std::make_shared<FakeSecretStore>();
    SqlPasswords passwords(store);
    SqlService service(nullptr, &passwords);

    try {
        service.GetCredential();
        FAIL() << "no failure";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Sign in to Tessary first. Entra sign-in to SQL and listing Azure databases need it."));
    }

    for (const std::optional<QString>& user : {std::optional<QString>(), std::optional<QString>(QStringLiteral("  "))}) {
        try {
            service.CreateLoginCredential(Target(QStringLiteral("srv"), QStringLiteral("db"), SqlSignIn::SqlLogin, false, user));
            FAIL() << "no failure";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("A SQL login needs a user name."));
            EXPECT_EQ(e.ParamName(), QStringLiteral("Target"));
        }
    }

    try {
        service.CreateLoginCredential(Target(QStringLiteral(" srv "), QStringLiteral("db"), SqlSignIn::SqlLogin, false, QStringLiteral(" ana ")));
        FAIL() << "no failure";
    } catch (const SqlPasswordRequiredException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Enter the password for ana on srv."));
        EXPECT_FALSE(e.Refused());
    }

    passwords.Set(QStringLiteral("SRV"), QStringLiteral("Ana"), QStringLiteral("pw"), false);
    const auto credential =
        service.CreateLoginCredential(Target(QStringLiteral(" srv "), QStringLiteral("db"), SqlSignIn::SqlLogin, false, QStringLiteral(" ana ")));
    EXPECT_EQ(credential.UserId(), QStringLiteral("ana"));
    EXPECT_EQ(credential.Password(), u"pw");
}

TEST(SqlServiceAzure, ListingRowHelpers)
{
    struct Case { const char* id; const char* server; };
    const Case cases[] = {
        {"/subscriptions/s/resourceGroups/rg/providers/Microsoft.Sql/servers/prod-sql/databases/Sales", "prod-sql"},
        {"/subscriptions/s/resourceGroups/rg/providers/Microsoft.Sql/SERVERS/Prod-Sql", "Prod-Sql"},
        {"/subscriptions/s/providers/Microsoft.Sql/managedInstances/mi/databases/x", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlService::ServerNameFromId(QString::fromLatin1(c.id)), QString::fromLatin1(c.server)) << c.id;

    const JsonValue row = JsonReader::Parse(QByteArrayLiteral(R"({"name":"Sales","n":5,"z":null,"o":{"a":"b"}})"));
    EXPECT_EQ(SqlService::GetText(row, QStringLiteral("name")), QStringLiteral("Sales"));
    EXPECT_EQ(SqlService::GetText(row, QStringLiteral("NAME")), QString()) << "names compare exactly";
    EXPECT_EQ(SqlService::GetText(row, QStringLiteral("n")), QString());
    EXPECT_EQ(SqlService::GetText(row, QStringLiteral("z")), QString());
    EXPECT_EQ(SqlService::GetText(row, QStringLiteral("o")), QString());
    EXPECT_EQ(SqlService::GetText(row, QStringLiteral("missing")), QString());
    EXPECT_EQ(SqlService::GetText(JsonValue::String(QStringLiteral("x")), QStringLiteral("name")), QString());
}

TEST(SqlServiceAzure, QueryIsSevenLinesJoinedByCrLf)
{
    const QStringList lines = SqlService::AzureDatabasesQuery().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("resources"));
    EXPECT_EQ(lines[1], QStringLiteral("| where type =~ \"microsoft.sql/servers/databases\" and name !~ \"master\""));
    EXPECT_EQ(lines[6], QStringLiteral("| order by serverName asc, name asc"));
    EXPECT_TRUE(lines[3].contains(QLatin1String("serverHost = tostring(properties.fullyQualifiedDomainName)) on serverId")));
    EXPECT_TRUE(lines[5].endsWith(QLatin1String("serviceObjective = tostring(properties.currentServiceObjectiveName)")));
}
