#pragma once

#include "support/tds/Response.h"
#include "support/tds/SspiAcceptor.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tessary::Tests::Tds {

// The server's PRELOGIN ENCRYPTION answer (MS-TDS 2.2.6.5).
enum class Encryption : std::uint8_t { Off = 0x00, On = 0x01, NotSupported = 0x02, Required = 0x03 };

// A decoded RPC parameter; text types arrive as QString, integers as int64, binary as bytes.
struct RpcParameter {
    QString name;
    std::uint8_t status = 0;
    TdsType type = TdsType::NVarChar;
    Value value;
};

// One request the server received, in arrival order.
struct Request {
    enum class Kind { Batch, Rpc, Transaction, Attention };
    Kind kind = Kind::Batch;
    int connection = 0;               // 1 for the first connection the server accepted, and so on
    QString text;                     // batch text; for sp_executesql its statement; for TM "BEGIN" …
    QString procedure;                // RPC name ("sp_executesql" for ProcID 10)
    std::vector<RpcParameter> parameters;
    std::optional<std::uint64_t> transactionDescriptor; // from ALL_HEADERS, when present
    std::uint8_t isolationLevel = 0;  // TM_BEGIN_XACT
    bool resetConnection = false;
};

// What LOGIN7 carried (MS-TDS 2.2.6.4), for tests of the client's login.
struct LoginRecord {
    int connection = 0;
    std::uint32_t tdsVersion = 0;
    std::uint32_t packetSize = 0;
    std::uint8_t optionFlags1 = 0, optionFlags2 = 0, typeFlags = 0, optionFlags3 = 0;
    QString hostName, userName, password, appName, serverName, libraryName, language, database;
    Encryption clientEncryption = Encryption::NotSupported; // the client's PRELOGIN ENCRYPTION
    bool encrypted = false;           // the LOGIN7 packet travelled inside TLS
    bool sessionEncrypted = false;    // and TLS stayed on after it
    bool fedAuth = false;             // FEDAUTH feature present
    QString fedAuthToken;             // the token the client sent
    bool sspi = false;                // integrated security; userName is then the client principal
    int sspiRounds = 0;               // SSPI tokens the client sent
    bool accepted = false;
};

// Slow or split TCP writes: every socket write goes out in pieces of chunkBytes (0: whole), with
// delayMs between them.
struct WriteShaping {
    int chunkBytes = 0;
    int delayMs = 0;
};

struct FedAuthOptions {
    bool required = true;             // FEDAUTHREQUIRED in PRELOGIN
    QString stsUrl = QStringLiteral("https://login.example.test/tenant-id/");
    QString spn = QStringLiteral("https://database.example.test/");
    // Decides whether a token signs in; by default the token must equal `expectedToken`.
    std::function<bool(const QString& token)> accept;
    QString expectedToken = QStringLiteral("test-access-token");
};

struct ServerOptions {
    QString userName = QStringLiteral("tester");
    QString password = QStringLiteral("Pa55word!");
    QString database = QStringLiteral("master");
    Collation collation = Collation::SqlLatin1GeneralCp1CiAs();
    QString serverName = QStringLiteral("TESTSRV");
    std::uint8_t versionMajor = 16, versionMinor = 0;
    std::uint16_t versionBuild = 4135;
    // The server's encryption setting: Off answers the client's wish (TLS for LOGIN7 alone when the
    // client is OFF too), On forces TLS, Required answers REQ, NotSupported answers NOT_SUP.
    Encryption encryption = Encryption::Off;
    // A literal PRELOGIN answer in place of the negotiated one (for clients that must refuse it).
    std::optional<Encryption> encryptionAnswer;
    // Names in the server certificate (its CA is CaFile()).
    QStringList certificateNames = {QStringLiteral("localhost"), QStringLiteral("127.0.0.1")};
    // Acknowledge an ATTENTION in a message of its own rather than at the end of the cut response.
    bool attentionAckSeparate = false;
    // End a response that an ATTENTION cut with an ordinary DONE (no attention flag) before the
    // acknowledgement, as a server may that was finishing the statement; with attentionAckSeparate
    // the acknowledgement then comes in the next message.
    bool doneBeforeAttentionAck = false;
    // Packet size the server answers with; none takes the client's request (clamped 512..32767).
    std::optional<int> packetSize;
    WriteShaping writes;              // split or slow TCP writes of every response
    std::optional<FedAuthOptions> fedAuth;
    // Integrated sign-in: a fresh acceptor per login (MakeKerberosAcceptor with a KerberosRealm's keytab,
    // or a scripted one); none refuses integrated logins.
    std::function<std::unique_ptr<SspiAcceptor>()> sspi;
    // The 127.0.0.1 port to listen on; 0 takes an ephemeral one.
    std::uint16_t port = 0;
    // ENVCHANGE 20 after LOGINACK sends the client to this host and port.
    std::optional<std::pair<QString, std::uint16_t>> routeTo;
};

// A TDS 7.4 server on 127.0.0.1 (an ephemeral port unless one is given) run on background threads, one per connection.
// Handlers answer requests; the latest registration that matches wins. Handlers run on the server's
// connection threads, several at once when several connections are open. A batch nothing answers
// gets error 50000 unless it is only SET statements (then a plain DONE).
class TdsTestServer {
public:
    using Handler = std::function<std::optional<Response>(const Request&)>;

    explicit TdsTestServer(ServerOptions options = {});
    ~TdsTestServer();
    TdsTestServer(const TdsTestServer&) = delete;
    TdsTestServer& operator=(const TdsTestServer&) = delete;

    std::uint16_t Port() const;
    const ServerOptions& Options() const;
    // The CA certificate (PEM file) that signed the server's certificate for 127.0.0.1 and localhost.
    QString CaFile() const;

    // A batch or sp_executesql statement with this text (leading and trailing white space aside).
    void On(const QString& text, Response response);
    void On(std::function<bool(const Request&)> matches, Response response);
    void On(Handler handler);
    void AddLogin(const QString& userName, const QString& password);

    std::vector<Request> Requests() const;
    std::vector<LoginRecord> Logins() const;
    int Connections() const;
    // Waits until `count` requests arrived (or the time-out passed); for asserting on what a client
    // thread sent, such as an ATTENTION.
    bool WaitForRequests(std::size_t count, int timeoutMs = 5000) const;
    // Waits until the server has closed `count` connections, its side of the socket included.
    bool WaitForClosedConnections(int count, int timeoutMs = 5000) const;

private:
    std::unique_ptr<class ServerState> m_state;
};

} // namespace Tessary::Tests::Tds
