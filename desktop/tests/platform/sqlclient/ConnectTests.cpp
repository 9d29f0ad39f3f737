#include "platform/sqlclient/QtPrinting.h"
#include "platform/sqlclient/ServerFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/sqlclient/client/Gssapi.h"
#include "platform/sqlclient/client/Transport.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Tessary::Tests::SqlClient;
namespace Tds = Tessary::Tests::Tds;
namespace Core = Tessary::Platform::Core;

namespace {

// Real TCP, with the SQL Browser answered here: the instance listens on the test server's port.
class BrowserStandIn final : public ITransportFactory {
public:
    explicit BrowserStandIn(std::uint16_t port) : m_port(port) {}
    std::unique_ptr<ITransport> Connect(const QString& host, std::uint16_t port, Deadline deadline,
                                        Core::CancellationToken token) override
    {
        ConnectedPort = port;
        return SocketTransports()->Connect(host, port, deadline, token);
    }
    QByteArray QueryBrowser(const QString&, const QByteArray& request, Deadline, Core::CancellationToken) override
    {
        Request = request;
        const QByteArray text = "ServerName;TESTSRV;InstanceName;SQL2022;IsClustered;No;Version;16.0.4135.4;tcp;"
            + QByteArray::number(m_port) + ";;";
        QByteArray reply;
        reply.append(char(0x05));
        reply.append(char(text.size() & 0xFF));
        reply.append(char(text.size() >> 8));
        return reply + text;
    }
    QByteArray Request;
    std::uint16_t ConnectedPort = 0;

private:
    std::uint16_t m_port;
};

} // namespace

TEST(Connect, NamedInstanceIsFoundThroughTheSqlBrowser)
{
    Tds::TdsTestServer server(EncryptedServer());
    auto transports = std::make_shared<BrowserStandIn>(server.Port());
    SqlConnection connection(QStringLiteral("Data Source=127.0.0.1\\SQL2022;Initial Catalog=master;Encrypt=True"),
                             transports);
    connection.SetCredential(SqlCredential(QStringLiteral("tester"), u"Pa55word!"));
    connection.SetTrustedCaFile(server.CaFile());
    connection.Open();
    EXPECT_EQ(transports->Request, QByteArray("\x04SQL2022\0", 9));
    EXPECT_EQ(transports->ConnectedPort, server.Port());
}

TEST(Connect, ConnectTimeoutCoversAServerThatNeverAnswers)
{
    // A listener that never accepts: TCP connects through the backlog, PRELOGIN gets no answer.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);

    SqlConnection connection(QStringLiteral("Data Source=127.0.0.1,%1;Encrypt=True;Connect Timeout=1").arg(port),
                             SqlCredential(QStringLiteral("u"), u"p"));
    const auto start = std::chrono::steady_clock::now();
    try {
        connection.Open();
        ADD_FAILURE() << "opened";
    } catch (const SqlException& e) {
        EXPECT_EQ(e.Number(), SqlException::TimeoutNumber);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    ::close(listener);
}

TEST(Connect, NothingListeningIsANetworkFailure)
{
    SqlConnection connection(QStringLiteral("Data Source=127.0.0.1,1;Encrypt=True;Connect Timeout=5"),
                             SqlCredential(QStringLiteral("u"), u"p"));
    try {
        connection.Open();
        FAIL();
    } catch (const SqlException& e) {
        EXPECT_TRUE(e.Inner());
        EXPECT_FALSE(e.IsTimeout());
    }
}

TEST(Connect, KerberosServicePrincipalNamesHostAndPort)
{
    EXPECT_EQ(Detail::GssContext::ServicePrincipalFor(QStringLiteral("127.0.0.1"), 1433).right(5), QStringLiteral(":1433"));
    EXPECT_TRUE(Detail::GssContext::ServicePrincipalFor(QStringLiteral("localhost"), 50123).startsWith(QStringLiteral("MSSQLSvc/")));
    EXPECT_TRUE(Detail::GssContext::ServicePrincipalFor(QStringLiteral("localhost"), 50123).endsWith(QStringLiteral(":50123")));
}
