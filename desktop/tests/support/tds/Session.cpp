#include "support/tds/Session.h"

#include "support/tds/ServerState.h"
#include "support/tds/Wire.h"

#include <QRegularExpression>

#include <chrono>
#include <cstdio>
#include <thread>

namespace Tessary::Tests::Tds {

namespace {

using RequestDecoder::PreLoginOption;

constexpr std::uint8_t SspiToken = 0xED, LoginAckToken = 0xAD, FeatureExtAckToken = 0xAE, FedAuthInfoToken = 0xEE, InfoToken = 0xAB,
                       ErrorToken = 0xAA;
constexpr std::uint8_t StatusResetConnection = 0x08;

Encryption Negotiate(Encryption server, Encryption client)
{
    switch (server) {
    case Encryption::NotSupported: return Encryption::NotSupported;
    case Encryption::Required: return Encryption::Required;
    case Encryption::On: return client == Encryption::NotSupported ? Encryption::Required : Encryption::On;
    case Encryption::Off:
        return client == Encryption::Off ? Encryption::Off
            : client == Encryption::NotSupported ? Encryption::NotSupported : Encryption::On;
    }
    return Encryption::NotSupported;
}

bool OnlySetStatements(const QString& text)
{
    static const QRegularExpression statement(QStringLiteral(R"(^\s*(SET\s+[^;\r\n]+[;\s]*)+$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    return statement.match(text).hasMatch();
}

Message Info(std::int32_t number, const QString& text, std::uint8_t state, const QString& server)
{
    Message m;
    m.number = number;
    m.text = text;
    m.severity = 0;
    m.state = state;
    m.server = server;
    return m;
}

} // namespace

Session::Session(ServerState& server, int fd, int id)
    : m_server(server), m_id(id), m_channel(std::make_unique<Channel>(fd, server.options.writes))
{
}

void Session::Stop()
{
    m_stopped = true;
    std::lock_guard lock(m_stopMutex);
    if (m_channel)
        m_channel->Shutdown();
}

void Session::Run()
{
    try {
        if (PreLogin() && Login())
            Serve();
    } catch (const ConnectionEnded&) {
    } catch (const std::exception& e) {
        // The test sees only a closed socket; the reason goes to the test's output.
        std::fprintf(stderr, "TDS test server: connection %d closed: %s\n", m_id, e.what());
    }
    // Closing now rather than with the server keeps long benchmark runs within the descriptor limit.
    {
        std::lock_guard lock(m_stopMutex);
        m_channel.reset();
    }
    m_server.RecordClosed();
}

bool Session::PreLogin()
{
    Message7 m;
    if (!m_channel->ReadMessage(m))
        return false;
    if (m.type != PacketType::PreLogin)
        throw ProtocolError("the first message is not PRELOGIN");
    const auto options = RequestDecoder::PreLogin(m.payload);
    const auto& o = m_server.options;
    const auto enc = options.find(static_cast<std::uint8_t>(PreLoginOption::Encryption));
    m_clientEncryption = enc != options.end() && !enc->second.isEmpty()
        ? static_cast<Encryption>(static_cast<std::uint8_t>(enc->second[0]) & 0x03) : Encryption::NotSupported;
    m_answer = o.encryptionAnswer.value_or(Negotiate(o.encryption, m_clientEncryption));

    std::map<std::uint8_t, QByteArray> answer;
    WireWriter version;
    version.U8(o.versionMajor);
    version.U8(o.versionMinor);
    version.U16Be(o.versionBuild);
    version.U16(0);
    answer[static_cast<std::uint8_t>(PreLoginOption::Version)] = version.Bytes();
    answer[static_cast<std::uint8_t>(PreLoginOption::Encryption)] = QByteArray(1, static_cast<char>(m_answer));
    answer[static_cast<std::uint8_t>(PreLoginOption::InstOpt)] = QByteArray(1, '\0');
    answer[static_cast<std::uint8_t>(PreLoginOption::ThreadId)] = QByteArray();
    answer[static_cast<std::uint8_t>(PreLoginOption::Mars)] = QByteArray(1, '\0');
    if (options.count(static_cast<std::uint8_t>(PreLoginOption::FedAuthRequired)) && o.fedAuth) {
        m_fedAuthRequired = o.fedAuth->required;
        answer[static_cast<std::uint8_t>(PreLoginOption::FedAuthRequired)] = QByteArray(1, m_fedAuthRequired ? 1 : 0);
    }
    m_channel->WriteMessage(PacketType::TabularResult, RequestDecoder::EncodePreLogin(answer));
    return true;
}

bool Session::Login()
{
    Message7 m;
    if (!m_channel->ReadMessage(m))
        return false;
    if (m.type == PacketType::PreLogin) {
        if (!m_server.tls || m_answer == Encryption::NotSupported)
            throw ProtocolError("TLS handshake after NOT_SUP");
        m_channel->AcceptTls(m_server.tls->Context(), m.payload);
        if (!m_channel->ReadMessage(m))
            return false;
    }
    if (m.type != PacketType::Login7)
        throw ProtocolError("expected LOGIN7");
    const bool encrypted = m_channel->Encrypted();
    // A server that answered ON or REQ never reads a password sent in clear.
    if (!encrypted && (m_answer == Encryption::On || m_answer == Encryption::Required))
        throw ProtocolError("LOGIN7 in clear text after the encryption answer ON or REQ; not read");
    auto login = RequestDecoder::Login7(m.payload);
    login.record.connection = m_id;
    login.record.encrypted = encrypted;
    login.record.clientEncryption = m_clientEncryption;
    if (encrypted && m_clientEncryption == Encryption::Off && m_answer == Encryption::Off)
        m_channel->StopTls();
    login.record.sessionEncrypted = m_channel->Encrypted();

    bool ok = false;
    QByteArray sspiToken;
    if (login.record.fedAuth)
        ok = FederatedLogin(login);
    else if (login.record.sspi)
        ok = IntegratedLogin(login, sspiToken);
    else
        ok = m_server.CheckPassword(login.record.userName, login.record.password);
    login.record.accepted = ok;
    m_server.RecordLogin(login.record);
    if (!ok) {
        if (login.record.sspi)
            RefuseLogin(18452, QStringLiteral("Login failed. The login is from an untrusted domain and cannot be used "
                                              "with Integrated authentication."));
        else
            RefuseLogin(18456, QStringLiteral("Login failed for user '%1'.")
                                   .arg(login.record.fedAuth ? QStringLiteral("<token-identified principal>")
                                                             : login.record.userName));
        return false;
    }
    SendLoginAck(login, sspiToken);
    return !m_server.options.routeTo;
}

bool Session::FederatedLogin(RequestDecoder::Login& login)
{
    const auto& fed = m_server.options.fedAuth;
    if (!fed || login.fedAuthEcho != m_fedAuthRequired)
        return false;
    if (login.fedAuthLibrary == 0x02) {
        // FEDAUTHINFO alone in its message, then the client's token message (MS-TDS 2.2.7.12, 2.2.6.3).
        WireWriter w;
        w.U8(FedAuthInfoToken);
        const int lengthAt = w.Size();
        w.U32(0);
        w.U32(2);
        const int dataStart = 4 + 2 * 9;
        const int stsBytes = static_cast<int>(fed->stsUrl.size()) * 2;
        w.U8(0x01);
        w.U32(static_cast<std::uint32_t>(stsBytes));
        w.U32(static_cast<std::uint32_t>(dataStart));
        w.U8(0x02);
        w.U32(static_cast<std::uint32_t>(fed->spn.size() * 2));
        w.U32(static_cast<std::uint32_t>(dataStart + stsBytes));
        w.Utf16(fed->stsUrl);
        w.Utf16(fed->spn);
        w.PatchU32(lengthAt, static_cast<std::uint32_t>(w.Size() - lengthAt - 4));
        m_channel->WriteMessage(PacketType::TabularResult, w.Bytes());
        Message7 m;
        if (!m_channel->ReadMessage(m))
            throw ConnectionEnded("the client left before sending its token");
        if (m.type != PacketType::FedAuthToken)
            throw ProtocolError("expected the federated authentication token");
        login.record.fedAuthToken = RequestDecoder::FedAuthToken(m.payload);
    } else if (login.fedAuthLibrary != 0x01) {
        return false;
    }
    return fed->accept ? fed->accept(login.record.fedAuthToken) : login.record.fedAuthToken == fed->expectedToken;
}

bool Session::IntegratedLogin(RequestDecoder::Login& login, QByteArray& finalToken)
{
    if (!m_server.options.sspi)
        return false;
    const std::unique_ptr<SspiAcceptor> acceptor = m_server.options.sspi();
    QByteArray token = login.sspi;
    for (;;) {
        ++login.record.sspiRounds;
        const SspiAcceptor::Step step = acceptor->Accept(token);
        if (step.complete) {
            if (step.accepted)
                login.record.userName = step.userName;
            finalToken = step.reply;
            return step.accepted;
        }
        // SSPI token alone in its message; the client answers with an SSPI message (MS-TDS 2.2.7.22, 2.2.6.8).
        WireWriter w;
        w.U8(SspiToken);
        w.U16(static_cast<std::uint16_t>(step.reply.size()));
        w.Raw(step.reply);
        m_channel->WriteMessage(PacketType::TabularResult, w.Bytes());
        Message7 m;
        if (!m_channel->ReadMessage(m))
            throw ConnectionEnded("the client left during the SSPI exchange");
        if (m.type != PacketType::Sspi)
            throw ProtocolError("expected an SSPI message");
        token = m.payload;
    }
}

void Session::RefuseLogin(std::int32_t number, const QString& text)
{
    WireWriter w;
    Message m;
    m.number = number;
    m.severity = 14;
    m.state = 1;
    m.text = text;
    m.server = m_server.options.serverName;
    m.procedure.clear();
    TokenWriter::WriteMessage(w, ErrorToken, m);
    TokenWriter::WriteDone(w, {DoneKind::Done, DoneStatus::Error, 0, 0});
    m_channel->WriteMessage(PacketType::TabularResult, w.Bytes());
}

void Session::SendLoginAck(const RequestDecoder::Login& login, const QByteArray& sspiToken)
{
    const auto& o = m_server.options;
    const QString database = login.record.database.isEmpty() ? o.database : login.record.database;
    WireWriter w, n, old;
    if (!sspiToken.isEmpty()) { // the last token of a mutual authentication travels with the login answer
        w.U8(SspiToken);
        w.U16(static_cast<std::uint16_t>(sspiToken.size()));
        w.Raw(sspiToken);
    }
    n.BVarChar(database);
    old.BVarChar(QStringLiteral("master"));
    TokenWriter::WriteEnvChange(w, 1, n.Bytes(), old.Bytes());
    TokenWriter::WriteMessage(w, InfoToken, Info(5701, QStringLiteral("Changed database context to '%1'.").arg(database), 2, o.serverName));
    {
        WireWriter c, none;
        c.BVarByte(o.collation.Bytes());
        none.U8(0);
        TokenWriter::WriteEnvChange(w, 7, c.Bytes(), none.Bytes());
    }
    {
        WireWriter l, none;
        l.BVarChar(QStringLiteral("us_english"));
        none.U8(0);
        TokenWriter::WriteEnvChange(w, 2, l.Bytes(), none.Bytes());
    }
    TokenWriter::WriteMessage(w, InfoToken, Info(5703, QStringLiteral("Changed language setting to us_english."), 1, o.serverName));

    // LOGINACK (MS-TDS 2.2.7.14); its TDS version is big-endian, unlike LOGIN7's.
    const std::uint32_t version = std::min<std::uint32_t>(login.record.tdsVersion, 0x74000004);
    w.U8(LoginAckToken);
    const int lengthAt = w.Size();
    w.U16(0);
    w.U8(1);
    w.U32Be(version);
    w.BVarChar(QStringLiteral("Microsoft SQL Server"));
    w.U8(o.versionMajor);
    w.U8(o.versionMinor);
    w.U16Be(o.versionBuild);
    w.PatchU16(lengthAt, static_cast<std::uint16_t>(w.Size() - lengthAt - 2));

    const int requested = static_cast<int>(login.record.packetSize);
    const int size = o.packetSize.value_or(requested == 0 ? 4096 : std::clamp(requested, 512, 32767));
    {
        WireWriter p, before;
        p.BVarChar(QString::number(size));
        before.BVarChar(QString::number(m_channel->PacketSize()));
        TokenWriter::WriteEnvChange(w, 4, p.Bytes(), before.Bytes());
    }
    if (login.record.fedAuth) {
        w.U8(FeatureExtAckToken);
        w.U8(0x02);
        w.U32(0);
        w.U8(0xFF);
    }
    if (o.routeTo) {
        // ENVCHANGE 20: protocol TCP, port, server; an empty old value (MS-TDS 2.2.7.9).
        WireWriter route, empty;
        route.U16(static_cast<std::uint16_t>(5 + o.routeTo->first.size() * 2));
        route.U8(0);
        route.U16(o.routeTo->second);
        route.UsVarChar(o.routeTo->first);
        empty.U16(0);
        TokenWriter::WriteEnvChange(w, 20, route.Bytes(), empty.Bytes());
    }
    TokenWriter::WriteDone(w, {DoneKind::Done, DoneStatus::Final, 0, 0});
    m_channel->WriteMessage(PacketType::TabularResult, w.Bytes());
    m_channel->SetPacketSize(size);
}

void Session::Serve()
{
    for (;;) {
        Message7 m;
        if (!m_channel->ReadMessage(m))
            return;
        Request request;
        request.connection = m_id;
        request.resetConnection = (m.status & StatusResetConnection) != 0;
        switch (m.type) {
        case PacketType::Attention:
            request.kind = Request::Kind::Attention;
            m_server.Record(request);
            SendAttentionAck();
            break;
        case PacketType::SqlBatch:
            RequestDecoder::Batch(m.payload, request);
            Handle(std::move(request), false);
            break;
        case PacketType::Rpc:
            RequestDecoder::Rpc(m.payload, request);
            Handle(std::move(request), true);
            break;
        case PacketType::TransactionManager: {
            bool beginAfter = false;
            RequestDecoder::TransactionManager(m.payload, request, beginAfter);
            Transaction(std::move(request), beginAfter);
            break;
        }
        default:
            throw ProtocolError("unexpected packet type " + std::to_string(static_cast<int>(m.type)));
        }
    }
}

void Session::Handle(Request request, bool rpc)
{
    m_server.Record(request);
    if (request.transactionDescriptor && *request.transactionDescriptor != 0
        && *request.transactionDescriptor != m_transaction) {
        Send(Response()
                 .Error(3989, QStringLiteral("New request is not allowed to start because it should come with valid "
                                             "transaction descriptor."))
                 .Done({}, DoneStatus::Error),
             rpc);
        return;
    }
    std::optional<Response> response = m_server.Answer(request);
    if (!response) {
        if (request.kind == Request::Kind::Batch && OnlySetStatements(request.text))
            response = Response().Done();
        else
            response = Response()
                           .Error(50000, QStringLiteral("The test server has no answer for: ") + request.text)
                           .Done({}, DoneStatus::Error);
    }
    Send(*response, rpc);
}

void Session::Transaction(Request request, bool beginAfter)
{
    m_server.Record(request);
    if (std::optional<Response> custom = m_server.Answer(request)) {
        Send(*custom, false);
        return;
    }
    const bool stale = request.transactionDescriptor && *request.transactionDescriptor != 0
        && *request.transactionDescriptor != m_transaction;
    Response r;
    if (stale) {
        r.Error(3989, QStringLiteral("New request is not allowed to start because it should come with valid "
                                     "transaction descriptor."));
        r.Done({}, DoneStatus::Error);
    } else if (request.text == QLatin1String("BEGIN")) {
        r.BeginTransaction().Done();
    } else if (request.text == QLatin1String("COMMIT") || request.text == QLatin1String("ROLLBACK")) {
        const bool commit = request.text == QLatin1String("COMMIT");
        if (m_transaction == 0) {
            r.Error(commit ? 3902 : 3903,
                    commit ? QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.")
                           : QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."));
            r.Done({}, DoneStatus::Error);
        } else {
            commit ? r.CommitTransaction() : r.RollbackTransaction();
            if (beginAfter)
                r.BeginTransaction();
            r.Done();
        }
    } else {
        r.Done();
    }
    Send(r, false);
}

QByteArray Session::TransactionEnvChange(std::uint8_t type)
{
    WireWriter w, descriptor, empty;
    empty.U8(0);
    if (type == 8) {
        m_transaction = (static_cast<std::uint64_t>(m_id) << 32) | ++m_lastDescriptor;
        descriptor.U8(8);
        descriptor.U64(m_transaction);
        TokenWriter::WriteEnvChange(w, type, descriptor.Bytes(), empty.Bytes());
    } else if (m_transaction != 0) {
        descriptor.U8(8);
        descriptor.U64(m_transaction);
        TokenWriter::WriteEnvChange(w, type, empty.Bytes(), descriptor.Bytes());
        m_transaction = 0;
    }
    return w.Bytes();
}

bool Session::Attended()
{
    if (!m_attention && m_channel->PollAttention()) {
        m_attention = true;
        Request r;
        r.kind = Request::Kind::Attention;
        r.connection = m_id;
        m_server.Record(r);
    }
    return m_attention;
}

void Session::SendAttentionAck()
{
    WireWriter w;
    TokenWriter::WriteDone(w, {DoneKind::Done, DoneStatus::Attention, 0, 0});
    m_channel->WriteMessage(PacketType::TabularResult, w.Bytes());
    m_attention = false;
}

void Session::Send(const Response& response, bool rpc)
{
    const auto& items = response.Items();
    const int body = m_channel->PacketSize() - 8;
    // A drop that comes last lets the DONE before it end the response.
    const bool dropsLast = !items.empty() && std::holds_alternative<Response::Drop>(items.back());
    const std::size_t answerEnd = items.size() - (dropsLast ? 1 : 0);
    const auto isFinalDone = [&](std::size_t i) {
        const auto* d = std::get_if<Response::DoneToken>(&items[i]);
        return i + 1 == answerEnd && d && d->kind != DoneKind::DoneInProc && (!rpc || d->kind == DoneKind::DoneProc);
    };
    const auto cut = [&] {
        if (m_server.options.doneBeforeAttentionAck) {
            WireWriter w;
            TokenWriter::WriteDone(w, {DoneKind::Done, DoneStatus::Final, 0, 0});
            m_channel->Append(PacketType::TabularResult, w.Bytes());
        }
        if (m_server.options.attentionAckSeparate) {
            m_channel->Finish(PacketType::TabularResult);
            SendAttentionAck();
            return;
        }
        WireWriter w;
        TokenWriter::WriteDone(w, {DoneKind::Done, DoneStatus::Attention, 0, 0});
        m_channel->Append(PacketType::TabularResult, w.Bytes());
        m_channel->Finish(PacketType::TabularResult);
        m_attention = false;
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (Attended())
            return cut();
        const auto& item = items[i];
        if (const auto* tokens = std::get_if<Response::Tokens>(&item)) {
            int start = 0;
            for (int end : tokens->ends) {
                if (end - start < body && end != tokens->ends.back())
                    continue;
                m_channel->Append(PacketType::TabularResult, tokens->bytes.mid(start, end - start));
                start = end;
                if (Attended())
                    return cut();
            }
        } else if (const auto* done = std::get_if<Response::DoneToken>(&item)) {
            Response::DoneToken d = *done;
            if (rpc && d.kind == DoneKind::Done)
                d.kind = DoneKind::DoneInProc;
            d.status = isFinalDone(i) ? (d.status & ~DoneStatus::More) : (d.status | DoneStatus::More);
            WireWriter w;
            TokenWriter::WriteDone(w, d);
            m_channel->Append(PacketType::TabularResult, w.Bytes());
        } else if (const auto* change = std::get_if<Response::TransactionChange>(&item)) {
            m_channel->Append(PacketType::TabularResult, TransactionEnvChange(change->type));
        } else if (const auto* generated = std::get_if<Response::Generated>(&item)) {
            WireWriter w;
            w.Bytes().reserve(65536);
            for (std::uint64_t row = 0; row < generated->count; ++row) {
                generated->WriteRow(row, w);
                if (w.Size() >= 32768) {
                    m_channel->Append(PacketType::TabularResult, w.Bytes());
                    w.Bytes().resize(0); // keeps the buffer for the next rows
                    if (Attended())
                        return cut();
                }
            }
            m_channel->Append(PacketType::TabularResult, w.Bytes());
        } else if (const auto* pause = std::get_if<Response::PauseFor>(&item)) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pause->milliseconds);
            while (std::chrono::steady_clock::now() < until) {
                if (Attended())
                    return cut();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        } else if (const auto* stall = std::get_if<Response::StallAt>(&item)) {
            m_channel->FlushPartial(PacketType::TabularResult);
            stall->stall->Reach();
            while (!stall->stall->WaitReleased(std::chrono::milliseconds(5))) {
                if (m_stopped)
                    throw ConnectionEnded("the server stops");
                if (stall->stall->HonoursAttention() && Attended())
                    return cut();
            }
        } else if (std::holds_alternative<Response::Drop>(item)) {
            if (i > 0 && isFinalDone(i - 1))
                m_channel->Finish(PacketType::TabularResult);
            else
                m_channel->FlushPartial(PacketType::TabularResult);
            m_channel->Shutdown();
            throw ConnectionEnded("the response drops the connection");
        }
    }
    if (items.empty() || !isFinalDone(items.size() - 1)) {
        WireWriter w;
        const std::uint16_t status = response.EndsInError() ? DoneStatus::Error : DoneStatus::Final;
        TokenWriter::WriteDone(w, {rpc ? DoneKind::DoneProc : DoneKind::Done, status,
                                   rpc ? std::uint16_t(0xE0) : std::uint16_t(0xC1), 0});
        m_channel->Append(PacketType::TabularResult, w.Bytes());
    }
    m_channel->Finish(PacketType::TabularResult);
}

} // namespace Tessary::Tests::Tds
