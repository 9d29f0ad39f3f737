#include "platform/sqlclient/QtPrinting.h"
#include "platform/sqlclient/ServerFixture.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

// Two guards of the client that no other test reaches: no LOGIN7 to a server without TLS, and the
// drain after an ATTENTION that ends only at the acknowledgement.
using namespace Tessary::Tests::SqlClient;
namespace Tds = Tessary::Tests::Tds;
namespace Core = Tessary::Platform::Core;
using Tds::Column;
using Tds::Response;

TEST(ClientGuards, WithoutEncryptionAServerWithoutTlsGetsNoLogin)
{
    for (const bool literalAnswer : {false, true}) {
        Tds::ServerOptions options;
        if (literalAnswer)
            options.encryptionAnswer = Tds::Encryption::NotSupported;
        else
            options.encryption = Tds::Encryption::NotSupported;
        Tds::TdsTestServer server(options);
        SqlConnection connection(ConnectionStringFor(server, QStringLiteral("Encrypt=False")),
                                 SqlCredential(QStringLiteral("tester"), u"Pa55word!"));
        connection.SetTrustedCaFile(server.CaFile());
        try {
            connection.Open();
            ADD_FAILURE() << "signed in without TLS";
        } catch (const SqlException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("A connection was made to the server, but TLS failed: The server does not "
                                                  "support encryption, so the sign-in would travel in clear text."));
            ASSERT_TRUE(e.Inner()) << "the cause is kept";
            try {
                std::rethrow_exception(e.Inner());
            } catch (const Core::TlsAuthenticationException&) {
            } catch (...) {
                ADD_FAILURE() << "the cause is not a TLS failure";
            }
        }
        EXPECT_TRUE(server.Logins().empty()) << "LOGIN7 must not be sent";
        EXPECT_EQ(connection.State(), SqlConnectionState::Closed);
    }
}

TEST(ClientGuards, TheDrainAfterAttentionWaitsForTheAcknowledgementPastAnOrdinaryDone)
{
    for (const bool separate : {true, false}) {
        Tds::ServerOptions options = EncryptedServer();
        options.attentionAckSeparate = separate;
        options.doneBeforeAttentionAck = true;
        Tds::TdsTestServer server(options);
        auto connection = OpenTo(server);
        server.On("slow", Response().Pause(20000).Done());
        const auto start = std::chrono::steady_clock::now();
        SqlCommand command(QStringLiteral("slow"), connection.get());
        command.SetCommandTimeout(1);
        try {
            command.ExecuteNonQuery();
            ADD_FAILURE() << "no time-out";
        } catch (const SqlException& e) {
            EXPECT_TRUE(e.IsTimeout()) << e.Message().toStdString();
        }
        EXPECT_EQ(Attentions(server), 1u);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Taking the ordinary DONE for the acknowledgement would leave the real one to be read
        // as the next command's answer.
        server.On("SELECT 1", Response().ResultSet({Column::Int("x")}, {{1}}));
        SqlCommand next(QStringLiteral("SELECT 1"), connection.get());
        EXPECT_EQ(std::get<std::int32_t>(next.ExecuteScalar()), 1) << (separate ? "separate" : "inline");
        EXPECT_EQ(connection->State(), SqlConnectionState::Open);
    }
}
