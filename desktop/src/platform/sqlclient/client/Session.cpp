#include "platform/sqlclient/client/Session.h"

#include "platform/core/Exceptions.h"
#include "platform/sqlclient/codec/Login7.h"

namespace Tessary::Platform::SqlClient::Detail {

using namespace Codec;

namespace {
constexpr std::size_t ReadChunk = 65536;
constexpr std::size_t PreLoginPacketSize = 4096;
} // namespace

std::exception_ptr StopFailure(StopReason reason)
{
    switch (reason) {
    case StopReason::Timeout:
        return std::make_exception_ptr(SqlException::Timeout());
    case StopReason::Token:
        return std::make_exception_ptr(Core::OperationCanceledException());
    case StopReason::UserCancel:
        return std::make_exception_ptr(SqlException::Client(QStringLiteral("Operation cancelled by user."), 0, nullptr, 11));
    case StopReason::Close:
    case StopReason::None:
        break;
    }
    return nullptr;
}

Session::Session(std::unique_ptr<ITransport> transport) : m_transport(std::move(transport))
{
    m_cipher.reserve(ReadChunk);
}

Session::~Session() = default;

void Session::StartTls(const TlsOptions& options)
{
    m_tls = std::make_unique<TlsChannel>(options);
    m_tls->Handshake(
        [this](std::span<const std::uint8_t> records) {
            const Bytes packets = Packetize(PacketType::PreLogin, records, PreLoginPacketSize);
            m_transport->Write(packets, m_deadline);
        },
        [this]() {
            PacketHeader header;
            ReadPacket(header);
            if (header.Type != std::uint8_t(PacketType::PreLogin) && header.Type != std::uint8_t(PacketType::TabularResult))
                ThrowProtocol("the TLS handshake arrived in a packet of the wrong type");
            Bytes records(m_cur, m_end);
            m_cur = m_end;
            return records;
        });
    m_tlsActive = true;
}

void Session::WriteRaw(std::span<const std::uint8_t> bytes)
{
    if (m_tlsActive) {
        m_cipher.clear();
        m_tls->Encrypt(bytes, m_cipher);
        m_transport->Write(m_cipher, m_deadline);
    } else {
        m_transport->Write(bytes, m_deadline);
    }
}

void Session::SendMessage(PacketType type, std::span<const std::uint8_t> payload)
{
    Bytes packets = Packetize(type, payload, LoginPhase ? std::min(PacketSize, PreLoginPacketSize) : PacketSize);
    WriteRaw(packets);
    if (type == PacketType::Login7 || type == PacketType::FedAuthToken)
        Wipe(packets);
}

void Session::Fill(std::size_t needed)
{
    while (m_in.size() - m_inPos < needed) {
        if (m_lazyToken)
            ArmLazyCall();
        CheckStop();
        const Deadline wait = AttentionSent() ? m_attentionDeadline : m_deadline;
        if (m_tlsActive) {
            // Records land here; their plain bytes are decrypted straight into m_in.
            std::uint8_t records[ReadChunk];
            const std::size_t n = m_transport->Read(std::span<std::uint8_t>(records, sizeof records), wait);
            if (n != 0)
                m_tls->Decrypt(std::span<const std::uint8_t>(records, n), m_in);
        } else {
            const std::size_t n = m_transport->Read(std::span<std::uint8_t>(m_in.Room(ReadChunk), ReadChunk), wait);
            m_in.Commit(n);
        }
    }
}

void Session::ReadPacket(PacketHeader& header)
{
    if (m_inPos == m_in.size()) {
        m_in.clear();
        m_inPos = 0;
    } else if (m_inPos > (1u << 20)) {
        m_in.DropFront(m_inPos);
        m_inPos = 0;
    }
    Fill(PacketHeaderSize);
    header = PacketHeader::Decode(std::span<const std::uint8_t, PacketHeaderSize>(m_in.data() + m_inPos, PacketHeaderSize));
    Fill(header.Length);
    m_cur = m_in.data() + m_inPos + PacketHeaderSize;
    m_end = m_in.data() + m_inPos + header.Length;
    m_inPos += header.Length;
}

Bytes Session::ReceiveMessage(std::uint8_t* packetType)
{
    Bytes message;
    for (;;) {
        PacketHeader header;
        ReadPacket(header);
        if (packetType)
            *packetType = header.Type;
        message.insert(message.end(), m_cur, m_end);
        m_cur = m_end;
        if (header.EndOfMessage())
            return message;
    }
}

bool Session::Refill()
{
    if (m_messageDone)
        return false;
    PacketHeader header;
    ReadPacket(header);
    if (header.Type != std::uint8_t(PacketType::TabularResult))
        ThrowProtocol("a response packet is not of the tabular-result type");
    m_messageDone = header.EndOfMessage();
    return true;
}

void Session::BeginResponse()
{
    m_messageDone = false;
    m_cur = m_end = nullptr;
}

void Session::ContinueWithNextMessage()
{
    m_messageDone = false;
}

bool Session::NextToken(Token& token)
{
    if (AtEnd())
        return false;
    DecodeToken(*this, Tokens, token);
    return true;
}

void Session::BeginLazyCall(const Core::CancellationToken& token, int timeoutSeconds)
{
    m_deadline = {};
    m_lazyTimeoutSeconds = timeoutSeconds;
    m_lazyToken = &token;
    if (token.stop_requested())
        RequestStop(StopReason::Token);
}

void Session::ArmLazyCall()
{
    const Core::CancellationToken& token = *m_lazyToken;
    m_lazyToken = nullptr;
    if (m_lazyTimeoutSeconds > 0)
        m_deadline = Clock::now() + std::chrono::seconds(m_lazyTimeoutSeconds);
    if (token.stop_possible())
        m_lazyRegistration.emplace(token, ForwardStop{this});
}

void Session::EndLazyCall() noexcept
{
    m_lazyToken = nullptr;
    m_lazyRegistration.reset();
}

void Session::RequestStop(StopReason reason)
{
    StopReason expected = StopReason::None;
    if (m_stopRequest.compare_exchange_strong(expected, reason))
        m_transport->Wake();
}

void Session::SendAttention(StopReason reason)
{
    if (AttentionSent())
        return;
    if (m_lazyToken)
        ArmLazyCall(); // the ATTENTION's write gets the call's deadline
    static constexpr std::uint8_t attention[PacketHeaderSize] = {
        std::uint8_t(PacketType::Attention), PacketStatus::EndOfMessage, 0, 8, 0, 0, 1, 0};
    m_attentionReason = reason;
    m_attentionDeadline = Clock::now() + AttentionWait;
    WriteRaw(attention);
}

void Session::FailStop()
{
    Broken = true;
    const StopReason reason = m_attentionReason != StopReason::None ? m_attentionReason : m_stopRequest.load();
    if (auto failure = StopFailure(reason))
        std::rethrow_exception(failure);
    throw Core::IOException(QStringLiteral("The server did not acknowledge the cancellation; the connection was closed."));
}

void Session::CheckStop()
{
    if (LoginPhase) {
        if (m_stopRequest.load() == StopReason::Token) {
            Broken = true;
            throw Core::OperationCanceledException();
        }
        if (m_deadline && Clock::now() >= *m_deadline) {
            Broken = true;
            throw Core::TimeoutException(QStringLiteral("The connection to the server timed out while signing in."));
        }
        return;
    }
    if (AttentionSent()) {
        if (Clock::now() >= *m_attentionDeadline)
            FailStop();
        return;
    }
    const StopReason requested = m_stopRequest.load();
    if (requested != StopReason::None)
        SendAttention(requested);
    else if (m_deadline && Clock::now() >= *m_deadline)
        SendAttention(StopReason::Timeout);
}

void Session::Apply(const EnvChange& change)
{
    switch (EnvChangeType(change.Type)) {
    case EnvChangeType::Database:
        Database = change.NewValue;
        break;
    case EnvChangeType::PacketSize: {
        bool ok = false;
        const int size = change.NewValue.toInt(&ok);
        if (!ok || size < 512 || size > 32767)
            ThrowProtocol("the server gave an impossible packet size");
        PacketSize = std::size_t(size);
        break;
    }
    case EnvChangeType::SqlCollation:
        if (change.NewBytes.size() == 5)
            DefaultCollation = Collation::Decode(std::span<const std::uint8_t, 5>(change.NewBytes.data(), 5));
        break;
    case EnvChangeType::BeginTransaction:
        TransactionDescriptor = change.Descriptor(true);
        ++TransactionGeneration;
        break;
    case EnvChangeType::CommitTransaction:
        LastCommitted = change.OldBytes.empty() ? TransactionDescriptor : change.Descriptor(false);
        TransactionDescriptor = 0;
        break;
    case EnvChangeType::RollbackTransaction:
    case EnvChangeType::DefectTransaction:
    case EnvChangeType::TransactionEnded:
        TransactionDescriptor = 0;
        break;
    case EnvChangeType::Routing:
        RoutingServer = change.RoutingServer;
        RoutingPort = change.RoutingPort;
        break;
    default:
        break;
    }
}

} // namespace Tessary::Platform::SqlClient::Detail
