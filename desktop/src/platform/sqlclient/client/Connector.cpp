#include "platform/sqlclient/client/Connector.h"

#include "platform/core/Exceptions.h"
#include "platform/sqlclient/client/Gssapi.h"
#include "platform/sqlclient/client/ResponseReader.h"
#include "platform/sqlclient/codec/Login7.h"
#include "platform/sqlclient/codec/Prelogin.h"
#include "platform/sqlclient/codec/Requests.h"

#include <QStringList>

#include <unistd.h>

namespace Tessary::Platform::SqlClient::Detail {

using namespace Codec;

const char16_t* const SessionOptionsBatch =
    u"SET ANSI_NULLS ON; SET ANSI_PADDING ON; SET ANSI_WARNINGS ON; SET QUOTED_IDENTIFIER ON; "
    u"SET CONCAT_NULL_YIELDS_NULL ON; SET ARITHABORT ON; SET TEXTSIZE 2147483647;";

namespace {

constexpr int MaxRoutingHops = 2;
// TLS records carry at most 16 KB; bigger TDS packets only add copies.
constexpr std::uint32_t MaxTlsPacketSize = 16383;

std::uint16_t ResolveInstance(ITransportFactory& transports, const QString& host, const QString& instance,
                              Deadline deadline, const Core::CancellationToken& token)
{
    QByteArray request;
    request.append(char(0x04)); // MS-SQLR CLNT_UCAST_INST
    request.append(instance.toLocal8Bit());
    request.append(char(0));
    const QByteArray reply = transports.QueryBrowser(host, request, deadline, token);
    if (reply.size() < 3 || std::uint8_t(reply[0]) != 0x05)
        throw Core::IOException(QStringLiteral("The SQL Server Browser on %1 gave no answer for instance %2.").arg(host, instance));
    const QStringList fields = QString::fromLocal8Bit(reply.mid(3)).split(u';');
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].compare(u"tcp", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int port = fields[i + 1].toInt(&ok);
            if (ok && port > 0 && port < 65536)
                return std::uint16_t(port);
        }
    }
    throw Core::IOException(QStringLiteral("Instance %1 on %2 does not listen on TCP.").arg(instance, host));
}

struct LoginOutcome {
    bool Acknowledged = false;
    QList<SqlError> Errors;
};

// Reads login responses, answering FEDAUTHINFO and SSPI rounds, until LOGINACK and DONE or errors.
LoginOutcome ReadLogin(Session& session, const ConnectRequest& request, GssContext* gss, bool fedAuth,
                       Deadline deadline, const Core::CancellationToken& token)
{
    LoginOutcome outcome;
    bool fedAuthAcked = false;
    Token t;
    for (;;) {
        session.BeginResponse();
        bool answered = false;
        while (session.NextToken(t)) {
            switch (t.Type) {
            case TokenType::LoginAck:
                outcome.Acknowledged = true;
                session.ServerVersion = t.Ack.VersionText();
                break;
            case TokenType::EnvChange:
                session.Apply(t.Env);
                break;
            case TokenType::Error:
                if (t.Message.Class > 10)
                    outcome.Errors.push_back(t.Message);
                else
                    session.InfoMessages.push_back(t.Message);
                break;
            case TokenType::Info:
                session.InfoMessages.push_back(t.Message);
                break;
            case TokenType::FeatureExtAck:
                for (const FeatureAck& ack : t.Features)
                    if (ack.Id == std::uint8_t(FeatureId::FedAuth))
                        fedAuthAcked = true;
                break;
            case TokenType::FedAuthInfo: {
                if (!fedAuth || !request.TokenCallback)
                    ThrowProtocol("the server asked for an Entra token the client did not offer");
                if (t.FedAuth.StsUrl.isEmpty() || t.FedAuth.Spn.isEmpty())
                    ThrowProtocol("FEDAUTHINFO lacks the authority or the resource");
                const SqlAccessToken access = request.TokenCallback(t.FedAuth.Spn, t.FedAuth.StsUrl, token);
                Core::ThrowIfCancellationRequested(token);
                // The callback can not be interrupted, but its time counts against Connect Timeout.
                if (deadline && Clock::now() >= *deadline)
                    throw Core::TimeoutException(QStringLiteral("The access token came after the connect time-out."));
                Bytes message = EncodeFedAuthToken(access.Token);
                session.SendMessage(PacketType::FedAuthToken, message);
                Wipe(message);
                answered = true;
                break;
            }
            case TokenType::Sspi: {
                if (!gss)
                    ThrowProtocol("the server sent an SSPI token to a login without integrated security");
                const Bytes next = gss->Step(t.Sspi);
                if (!next.empty()) {
                    session.SendMessage(PacketType::Sspi, next);
                    answered = true;
                }
                break;
            }
            default:
                break;
            }
        }
        if (!answered)
            break;
    }
    if (outcome.Acknowledged && fedAuth && !fedAuthAcked)
        ThrowProtocol("the server signed in without acknowledging Entra authentication");
    return outcome;
}

std::unique_ptr<Session> ConnectOnce(const ConnectRequest& request, const QString& host, std::uint16_t port,
                                     const QString& instance, Deadline deadline, const Core::CancellationToken& token)
{
    const SqlConnectionString& o = request.Options;
    auto session = std::make_unique<Session>(request.Transports->Connect(host, port, deadline, token));
    session->SetDeadline(deadline);
    session->DataSource = o.DataSource;
    struct Forward {
        Session* Target;
        void operator()() const { Target->RequestStop(StopReason::Token); }
    };
    std::stop_callback<Forward> registration(token, Forward{session.get()});

    const bool useFedAuth = !o.IntegratedSecurity && !request.Credential && request.TokenCallback;
    PreloginRequest prelogin;
    prelogin.Encryption = o.Encrypt ? EncryptionOption::On : EncryptionOption::Off;
    prelogin.Instance = instance;
    prelogin.ThreadId = std::uint32_t(::getpid());
    prelogin.FedAuthRequired = useFedAuth;
    session->SendMessage(PacketType::PreLogin, EncodePrelogin(prelogin));
    std::uint8_t type = 0;
    const PreloginResponse answer = DecodePrelogin(session->ReceiveMessage(&type));
    if (type != std::uint8_t(PacketType::TabularResult))
        ThrowProtocol("the PRELOGIN answer is not a tabular-result message");
    if (!answer.InstanceOk)
        throw Core::IOException(QStringLiteral("The server is not instance %1.").arg(instance));

    // Mandatory encryption is never downgraded; and no login travels without TLS at all.
    const EncryptionOption e = answer.Encryption;
    const bool fullTls = e == EncryptionOption::Required || e == EncryptionOption::On;
    if (o.Encrypt && !fullTls)
        throw Core::TlsAuthenticationException(
            QStringLiteral("The server refused the encryption this connection requires (Encrypt=True)."));
    if (e == EncryptionOption::NotSupported)
        throw Core::TlsAuthenticationException(
            QStringLiteral("The server does not support encryption, so the sign-in would travel in clear text."));
    session->StartTls(TlsOptions{host, o.TrustServerCertificate, request.CaFile});

    std::unique_ptr<GssContext> gss;
    Login7Request login;
    login.PacketSize = std::min<std::uint32_t>(std::uint32_t(o.PacketSize), fullTls ? MaxTlsPacketSize : 32767);
    login.ClientPid = std::uint32_t(::getpid());
    char hostName[256] = {};
    ::gethostname(hostName, sizeof hostName - 1);
    login.HostName = QString::fromLocal8Bit(hostName);
    login.AppName = o.ApplicationName;
    login.ServerName = host;
    login.Database = o.InitialCatalog;
    if (o.IntegratedSecurity) {
        gss = std::make_unique<GssContext>(GssContext::ServicePrincipalFor(host, port));
        login.IntegratedSecurity = true;
        login.Sspi = gss->Step({});
    } else if (request.Credential) {
        login.UserName = request.Credential->UserId();
        login.Password = request.Credential->Password();
    } else if (useFedAuth) {
        login.FedAuth = true;
        login.FedAuthEcho = answer.FedAuthRequired;
    } else {
        throw Core::InvalidOperationException(
            QStringLiteral("The connection has no way to sign in: give a SqlCredential, an access-token callback "
                           "or Integrated Security."));
    }
    Bytes message = EncodeLogin7(login);
    session->SendMessage(PacketType::Login7, message);
    Wipe(message);
    if (!fullTls)
        session->StopTls(); // login-only encryption, as the server asked

    LoginOutcome outcome = ReadLogin(*session, request, gss.get(), useFedAuth, deadline, token);
    if (!outcome.Errors.isEmpty())
        throw SqlException(outcome.Errors);
    if (!outcome.Acknowledged)
        ThrowProtocol("the login response carries neither LOGINACK nor an error");
    return session;
}

} // namespace

std::unique_ptr<Session> Connect(const ConnectRequest& request, const Core::CancellationToken& token)
{
    const SqlConnectionString& o = request.Options;
    const Deadline deadline = o.ConnectTimeoutSeconds > 0
        ? Deadline(Clock::now() + std::chrono::seconds(o.ConnectTimeoutSeconds)) : Deadline();
    const SqlDataSource source = SqlDataSource::Parse(o.DataSource);
    QString host = source.Host;
    std::uint16_t port = source.Port;
    QString instance = source.Instance;
    if (!instance.isEmpty() && !source.PortGiven)
        port = ResolveInstance(*request.Transports, host, instance, deadline, token);
    for (int hop = 0;; ++hop) {
        Core::ThrowIfCancellationRequested(token);
        std::unique_ptr<Session> session = ConnectOnce(request, host, port, instance, deadline, token);
        if (session->RoutingServer.isEmpty()) {
            session->LoginPhase = false;
            Bytes batch = EncodeSqlBatch(QStringView(SessionOptionsBatch), 0);
            session->SendMessage(PacketType::SqlBatch, batch);
            int seconds = 0;
            if (deadline)
                seconds = int(std::max<long long>(
                    1, std::chrono::duration_cast<std::chrono::seconds>(*deadline - Clock::now()).count()));
            // The login's own messages (5701, 5703) stay the connection's until its first command.
            const QList<SqlError> loginMessages = session->InfoMessages;
            {
                ResponseReader response(*session, seconds);
                response.ReadToEnd(token);
            }
            session->InfoMessages = loginMessages + session->InfoMessages;
            return session;
        }
        if (hop >= MaxRoutingHops)
            throw Core::IOException(QStringLiteral("The server routed the connection more than %1 times.").arg(MaxRoutingHops));
        // The routed server is a new peer: its name is what TLS verifies from here on.
        host = session->RoutingServer;
        port = session->RoutingPort;
        instance.clear();
    }
}

} // namespace Tessary::Platform::SqlClient::Detail
