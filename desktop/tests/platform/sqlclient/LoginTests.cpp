#include "platform/sqlclient/QtPrinting.h"
#include "platform/sqlclient/ServerFixture.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tessary::Tests::SqlClient;
namespace Tds = Tessary::Tests::Tds;
namespace Core = Tessary::Platform::Core;

namespace {

// The failure an Open raised, with the chain of inner failures walked for a TLS one.
bool HasTlsCause(const SqlException& e)
{
    std::exception_ptr inner = e.Inner();
    while (inner) {
        try {
            std::rethrow_exception(inner);
        } catch (const Core::TlsAuthenticationException&) {
            return true;
        } catch (const Core::Exception& next) {
            inner = next.Inner();
        } catch (...) {
            return false;
        }
    }
    return false;
}

} // namespace

TEST(Login, SignsInOverTlsAndReportsTheServer)
{
    Tds::TdsTestServer server(EncryptedServer());
    auto connection = OpenTo(server);
    EXPECT_EQ(connection->State(), SqlConnectionState::Open);
    EXPECT_EQ(connection->ServerVersion(), QStringLiteral("16.00.4135"));
    EXPECT_EQ(connection->DataSource(), QStringLiteral("127.0.0.1,%1").arg(server.Port()));
    EXPECT_EQ(connection->Database(), QStringLiteral("master"));

    const auto logins = server.Logins();
    ASSERT_EQ(logins.size(), 1u);
    const Tds::LoginRecord& login = logins[0];
    EXPECT_TRUE(login.encrypted);
    EXPECT_TRUE(login.sessionEncrypted);
    EXPECT_EQ(login.tdsVersion, 0x74000004u);
    EXPECT_EQ(login.userName, QStringLiteral("tester"));
    EXPECT_EQ(login.password, QStringLiteral("Pa55word!"));
    EXPECT_EQ(login.appName, QStringLiteral("Tessary"));
    EXPECT_EQ(login.database, QStringLiteral("master"));
    EXPECT_TRUE(login.optionFlags2 & 0x02) << "the ODBC flag makes the server set the ANSI options";
    EXPECT_LE(login.packetSize, 16383u);
    EXPECT_GE(login.packetSize, 8000u);

    // The session options follow the login as the first batch.
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_TRUE(requests[0].text.contains(QStringLiteral("SET ARITHABORT ON")));
    EXPECT_TRUE(requests[0].text.contains(QStringLiteral("SET TEXTSIZE 2147483647")));
    EXPECT_TRUE(requests[0].text.contains(QStringLiteral("SET QUOTED_IDENTIFIER ON")));
}

TEST(Login, RefusedPasswordIsError18456)
{
    Tds::TdsTestServer server(EncryptedServer());
    SqlConnection connection(ConnectionStringFor(server), SqlCredential(QStringLiteral("tester"), u"wrong"));
    connection.SetTrustedCaFile(server.CaFile());
    try {
        connection.Open();
        FAIL() << "the login was accepted";
    } catch (const SqlException& e) {
        EXPECT_EQ(e.Number(), 18456);
        EXPECT_EQ(e.Class(), 14);
    }
    EXPECT_EQ(connection.State(), SqlConnectionState::Closed);
}

TEST(Login, MandatoryEncryptionIsNeverDowngraded)
{
    for (const Tds::Encryption answer : {Tds::Encryption::Off, Tds::Encryption::NotSupported}) {
        Tds::ServerOptions options;
        options.encryptionAnswer = answer;
        Tds::TdsTestServer server(options);
        SqlConnection connection(ConnectionStringFor(server), SqlCredential(QStringLiteral("tester"), u"Pa55word!"));
        connection.SetTrustedCaFile(server.CaFile());
        try {
            connection.Open();
            FAIL() << "connected without encryption";
        } catch (const SqlException& e) {
            EXPECT_TRUE(HasTlsCause(e));
        }
        EXPECT_TRUE(server.Logins().empty()) << "LOGIN7 must not be sent";
    }
}

TEST(Login, CertificateIsVerifiedUnlessTrusted)
{
    Tds::ServerOptions options = EncryptedServer();
    options.certificateNames = {QStringLiteral("other.example.test")};
    Tds::TdsTestServer server(options);

    SqlConnection checked(ConnectionStringFor(server), SqlCredential(QStringLiteral("tester"), u"Pa55word!"));
    checked.SetTrustedCaFile(server.CaFile());
    try {
        checked.Open();
        FAIL() << "a certificate for another name was accepted";
    } catch (const SqlException& e) {
        EXPECT_TRUE(HasTlsCause(e));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("certificate"), Qt::CaseInsensitive)) << e.what();
    }

    // A certificate for the right name from an issuer the system's CAs do not know.
    Tds::TdsTestServer rightName(EncryptedServer());
    SqlConnection untrusted(ConnectionStringFor(rightName), SqlCredential(QStringLiteral("tester"), u"Pa55word!"));
    try {
        untrusted.Open();
        FAIL() << "a certificate from an unknown issuer was accepted";
    } catch (const SqlException& e) {
        EXPECT_TRUE(HasTlsCause(e));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("certificate"), Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_TRUE(rightName.Logins().empty());

    SqlConnection trusting(ConnectionStringFor(server, QStringLiteral("Trust Server Certificate=True")),
                           SqlCredential(QStringLiteral("tester"), u"Pa55word!"));
    trusting.Open();
    EXPECT_EQ(trusting.State(), SqlConnectionState::Open);
}

TEST(Login, EntraTokenForTheResourceAndAuthorityTheServerNames)
{
    Tds::ServerOptions options = EncryptedServer();
    options.fedAuth = Tds::FedAuthOptions{};
    Tds::TdsTestServer server(options);
    SqlConnection connection(ConnectionStringFor(server));
    connection.SetTrustedCaFile(server.CaFile());
    QString resource, authority;
    connection.SetAccessTokenCallback([&](const QString& r, const QString& a, Core::CancellationToken) {
        resource = r;
        authority = a;
        return SqlAccessToken{QStringLiteral("test-access-token"), std::chrono::system_clock::now()};
    });
    connection.Open();
    EXPECT_EQ(resource, QStringLiteral("https://database.example.test/"));
    EXPECT_EQ(authority, QStringLiteral("https://login.example.test/tenant-id/"));
    const auto logins = server.Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].fedAuth);
    EXPECT_EQ(logins[0].fedAuthToken, QStringLiteral("test-access-token"));
    EXPECT_TRUE(logins[0].password.isEmpty());
}

TEST(Login, TokenCallbackFailureFailsTheOpenUnchanged)
{
    Tds::ServerOptions options = EncryptedServer();
    options.fedAuth = Tds::FedAuthOptions{};
    Tds::TdsTestServer server(options);
    SqlConnection connection(ConnectionStringFor(server));
    connection.SetTrustedCaFile(server.CaFile());
    connection.SetAccessTokenCallback([](const QString&, const QString&, Core::CancellationToken) -> SqlAccessToken {
        throw Core::InvalidOperationException(QStringLiteral("Sign in to Tessary first."));
    });
    EXPECT_THROW(connection.Open(), Core::InvalidOperationException);
}

TEST(Login, FollowsRoutingToTheNamedServer)
{
    Tds::TdsTestServer target(EncryptedServer());
    target.On("SELECT 1", Tds::Response().ResultSet({Tds::Column::Int("x")}, {{1}}));
    Tds::ServerOptions options = EncryptedServer();
    options.routeTo = std::pair{QStringLiteral("localhost"), target.Port()};
    Tds::TdsTestServer gateway(options);

    auto connection = OpenTo(gateway);
    EXPECT_EQ(gateway.Logins().size(), 1u);
    ASSERT_EQ(target.Logins().size(), 1u);
    EXPECT_TRUE(target.Logins()[0].encrypted);
    SqlCommand command(QStringLiteral("SELECT 1"), connection.get());
    EXPECT_EQ(std::get<std::int32_t>(command.ExecuteScalar()), 1);
}

TEST(Login, CancellationIsItsOwnFailure)
{
    Tds::TdsTestServer server(EncryptedServer());
    SqlConnection connection(ConnectionStringFor(server), SqlCredential(QStringLiteral("tester"), u"Pa55word!"));
    connection.SetTrustedCaFile(server.CaFile());
    Core::CancellationTokenSource source;
    source.request_stop();
    EXPECT_THROW(connection.Open(source.get_token()), Core::OperationCanceledException);
}

TEST(Login, ConnectTimeoutCountsTheTokenCallback)
{
    Tds::ServerOptions options = EncryptedServer();
    options.fedAuth = Tds::FedAuthOptions{};
    Tds::TdsTestServer server(options);
    SqlConnection connection(ConnectionStringFor(server).replace(QStringLiteral("Connect Timeout=10"),
                                                                 QStringLiteral("Connect Timeout=1")));
    connection.SetTrustedCaFile(server.CaFile());
    connection.SetAccessTokenCallback([](const QString&, const QString&, Core::CancellationToken) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        return SqlAccessToken{QStringLiteral("test-access-token"), std::chrono::system_clock::now()};
    });
    try {
        connection.Open();
        FAIL() << "opened after the connect time-out";
    } catch (const SqlException& e) {
        EXPECT_TRUE(e.IsTimeout());
    }
    EXPECT_TRUE(server.Logins().empty() || server.Logins()[0].fedAuthToken.isEmpty());
}

TEST(Login, OptionalEncryptionStillProtectsTheLogin)
{
    Tds::TdsTestServer server; // encryption off: TLS for LOGIN7 alone
    server.On("SELECT 1", Tds::Response().ResultSet({Tds::Column::Int("x")}, {{1}}));
    auto connection = OpenTo(server, QStringLiteral("Encrypt=False"));
    const auto logins = server.Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].clientEncryption, Tds::Encryption::Off);
    EXPECT_TRUE(logins[0].encrypted) << "the password travelled inside TLS";
    EXPECT_FALSE(logins[0].sessionEncrypted);
    SqlCommand command(QStringLiteral("SELECT 1"), connection.get());
    EXPECT_EQ(std::get<std::int32_t>(command.ExecuteScalar()), 1);
}
