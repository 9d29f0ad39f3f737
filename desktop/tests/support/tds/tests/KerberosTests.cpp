#include "FreeTdsClient.h"

#include "support/tds/KerberosRealm.h"

#include <gtest/gtest.h>

using namespace Tessary::Tests::Tds;

TEST(Kerberos, FreeTdsSignsInThroughTheTestRealm)
{
    if (!KerberosRealm::Available())
        GTEST_SKIP() << "krb5-kdc and krb5-admin-server are not installed";
    KerberosRealm realm;
    realm.AddUser("alice", "alice-pw");
    ASSERT_TRUE(realm.Kinit("alice", "alice-pw"));
    ServerOptions options;
    QString keytab;
    options.sspi = [&keytab] { return MakeKerberosAcceptor(keytab); };
    TdsTestServer server(options);
    keytab = realm.AddService(QString("MSSQLSvc/localhost:%1").arg(server.Port()));
    server.On("SELECT SUSER_NAME()", Response().ResultSet({Column::NVarChar("who", 100)}, {{"TESSARY\\alice"}}));
    const auto run = RunTsqlIntegrated(server, "SELECT SUSER_NAME()\ngo\nexit\n", realm.Environment());
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(TsqlLines(run.output), (QStringList{"who", "TESSARY\\alice", "(1 row affected)"}));
    ASSERT_EQ(server.Logins().size(), 1u);
    EXPECT_TRUE(server.Logins()[0].sspi);
    EXPECT_EQ(server.Logins()[0].userName, "alice@TESSARY.TEST");
}

#include "RawClient.h"

namespace {

// Three rounds: the client must carry each server token back until the acceptor is done.
class ScriptedAcceptor final : public SspiAcceptor {
public:
    Step Accept(const QByteArray& token) override
    {
        received.push_back(token);
        Step step;
        if (token == "hello")
            step.reply = "challenge-1";
        else if (token == "answer-1")
            step.reply = "challenge-2";
        else {
            step.complete = true;
            step.accepted = token == "answer-2";
            step.reply = step.accepted ? "welcome" : "";
            step.userName = "TESSARY\\bob";
        }
        return step;
    }
    static inline std::vector<QByteArray> received;
};

} // namespace

TEST(Sspi, EveryRoundTripCarriesTheTokensAndTheLastComesWithTheLoginAnswer)
{
    for (const auto& [last, accepted] : {std::pair{QByteArray("answer-2"), true}, std::pair{QByteArray("wrong"), false}}) {
        ScriptedAcceptor::received.clear();
        ServerOptions options;
        options.sspi = [] { return std::make_unique<ScriptedAcceptor>(); };
        TdsTestServer server(options);
        RawClient client(server.Port());
        client.PreLogin(0x02);
        auto first = Tokens(client.Login("", "", {}, 4096, "hello"));
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].type, 0xED);
        EXPECT_EQ(first[0].body.mid(2), "challenge-1");
        client.Send(PacketType::Sspi, "answer-1");
        auto second = Tokens(*client.Receive());
        EXPECT_EQ(second[0].body.mid(2), "challenge-2");
        client.Send(PacketType::Sspi, last);
        auto final = Tokens(*client.Receive());
        ASSERT_FALSE(final.empty());
        if (accepted) {
            EXPECT_EQ(final[0].type, 0xED);
            EXPECT_EQ(final[0].body.mid(2), "welcome");
            EXPECT_TRUE(std::any_of(final.begin(), final.end(), [](const RawToken& t) { return t.type == 0xAD; }));
            EXPECT_EQ(server.Logins()[0].userName, "TESSARY\\bob");
        } else {
            EXPECT_EQ(final[0].type, 0xAA);
            EXPECT_EQ(final[0].number, 18452);
        }
        EXPECT_EQ(server.Logins()[0].sspiRounds, 3);
        EXPECT_EQ(ScriptedAcceptor::received, (std::vector<QByteArray>{"hello", "answer-1", last}));
    }
}

TEST(Kerberos, ATicketForAnotherServiceIsRefused)
{
    if (!KerberosRealm::Available())
        GTEST_SKIP() << "krb5-kdc and krb5-admin-server are not installed";
    KerberosRealm realm;
    realm.AddUser("alice", "alice-pw");
    ASSERT_TRUE(realm.Kinit("alice", "alice-pw"));
    EXPECT_FALSE(realm.Kinit("alice", "wrong"));
    ASSERT_TRUE(realm.Kinit("alice", "alice-pw"));
    ServerOptions options;
    QString keytab;
    options.sspi = [&keytab] { return MakeKerberosAcceptor(keytab); };
    TdsTestServer server(options);
    // The server holds keys for a different port's SPN, so it cannot read the client's ticket.
    keytab = realm.AddService(QString("MSSQLSvc/localhost:%1").arg(server.Port() + 1));
    realm.AddService(QString("MSSQLSvc/localhost:%1").arg(server.Port()));
    const auto run = RunTsqlIntegrated(server, "exit\n", realm.Environment());
    EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
    ASSERT_EQ(server.Logins().size(), 1u);
    EXPECT_FALSE(server.Logins()[0].accepted);
}
