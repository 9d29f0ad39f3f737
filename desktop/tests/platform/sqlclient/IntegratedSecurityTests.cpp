#include "platform/sqlclient/QtPrinting.h"
#include "platform/sqlclient/ServerFixture.h"

#include "support/tds/KerberosRealm.h"

#include <gtest/gtest.h>

using namespace Tessary::Tests::SqlClient;
namespace Tds = Tessary::Tests::Tds;

namespace {

struct Realm {
    Tds::KerberosRealm Kdc;
    Realm()
    {
        Kdc.AddUser(QStringLiteral("alice"), QStringLiteral("alice-pw"));
        EXPECT_TRUE(Kdc.Kinit(QStringLiteral("alice"), QStringLiteral("alice-pw")));
        Kdc.UseInThisProcess();
    }
};

QString IntegratedConnectionString(const Tds::TdsTestServer& server)
{
    return QStringLiteral("Data Source=localhost,%1;Initial Catalog=master;Encrypt=True;Integrated Security=True;"
                          "Connect Timeout=10").arg(server.Port());
}

} // namespace

TEST(IntegratedSecurity, KerberosSignInForMSSQLSvcHostAndPort)
{
    if (!Tds::KerberosRealm::Available())
        GTEST_SKIP() << "krb5-kdc and krb5-admin-server are not installed";
    Realm realm;
    Tds::ServerOptions options = EncryptedServer();
    QString keytab;
    options.sspi = [&keytab] { return Tds::MakeKerberosAcceptor(keytab); };
    Tds::TdsTestServer server(options);
    keytab = realm.Kdc.AddService(QStringLiteral("MSSQLSvc/localhost:%1").arg(server.Port()));

    SqlConnection connection(IntegratedConnectionString(server));
    connection.SetTrustedCaFile(server.CaFile());
    connection.Open();
    EXPECT_EQ(connection.State(), SqlConnectionState::Open);
    const auto logins = server.Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].sspi);
    EXPECT_TRUE(logins[0].encrypted);
    EXPECT_EQ(logins[0].userName, QStringLiteral("alice@TESSARY.TEST"));
    EXPECT_TRUE(logins[0].password.isEmpty());
}

TEST(IntegratedSecurity, ATicketForAnotherPortIsRefused)
{
    if (!Tds::KerberosRealm::Available())
        GTEST_SKIP() << "krb5-kdc and krb5-admin-server are not installed";
    Realm realm;
    Tds::ServerOptions options = EncryptedServer();
    QString keytab;
    options.sspi = [&keytab] { return Tds::MakeKerberosAcceptor(keytab); };
    Tds::TdsTestServer server(options);
    // The server holds only the keys of another port's principal.
    keytab = realm.Kdc.AddService(QStringLiteral("MSSQLSvc/localhost:%1").arg(server.Port() + 1));
    realm.Kdc.AddService(QStringLiteral("MSSQLSvc/localhost:%1").arg(server.Port()));

    SqlConnection connection(IntegratedConnectionString(server));
    connection.SetTrustedCaFile(server.CaFile());
    EXPECT_THROW(connection.Open(), SqlException);
    EXPECT_EQ(connection.State(), SqlConnectionState::Closed);
}
