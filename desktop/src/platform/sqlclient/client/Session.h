#pragma once

#include "platform/sqlclient/SqlException.h"
#include "platform/sqlclient/client/TlsChannel.h"
#include "platform/sqlclient/client/Transport.h"
#include "platform/sqlclient/codec/Packet.h"
#include "platform/sqlclient/codec/TokenInput.h"
#include "platform/sqlclient/codec/token/TokenDecoder.h"
#include "platform/sqlclient/codec/types/Collation.h"

#include <QList>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>

namespace Tessary::Platform::SqlClient::Detail {

// Why a running request is being stopped.
enum class StopReason : std::uint8_t { None, UserCancel, Token, Timeout, Close };

// The negotiated state of one connection and its packet I/O: TDS packets over the transport,
// through TLS once negotiated, with ATTENTION on time-out or cancellation. Lives on the
// connection's thread; only RequestStop may be called from others.
class Session : private Codec::TokenInput {
public:
    // How long the server gets to acknowledge an ATTENTION before the connection is dropped.
    static constexpr std::chrono::seconds AttentionWait{5};

    explicit Session(std::unique_ptr<ITransport> transport);
    ~Session() override;

    // Negotiated state.
    std::size_t PacketSize = 4096;
    std::uint64_t TransactionDescriptor = 0;
    std::uint64_t TransactionGeneration = 0; // counts begun transactions
    Codec::Collation DefaultCollation;
    QString Database;
    QString ServerVersion;
    QString DataSource;
    QString RoutingServer;
    std::uint16_t RoutingPort = 0;
    bool Broken = false;
    // The failure that broke the session, so that every later call reports it rather than only
    // that the connection is broken.
    std::exception_ptr BrokenBy;
    // Marks the session broken by the failure; the first one is kept unless `replace` (the same
    // failure told with more detail).
    void BreakWith(std::exception_ptr failure, bool replace = false)
    {
        Broken = true;
        if (!BrokenBy || replace)
            BrokenBy = std::move(failure);
    }
    // The descriptor of the last transaction the server said it committed (ENVCHANGE 9).
    std::uint64_t LastCommitted = 0;
    bool ReaderOpen = false;
    // Until login ends, a time-out or cancellation fails at once (there is no request to attend).
    bool LoginPhase = true;
    QList<SqlError> InfoMessages;
    std::atomic<const void*> ActiveCommand{nullptr};
    // The generation of the transaction a SqlTransaction object began (0: none).
    std::uint64_t OwnedTransaction = 0;
    // A SqlTransaction of this session is still running on the server.
    bool OwnedTransactionActive() const
    {
        return OwnedTransaction != 0 && OwnedTransaction == TransactionGeneration && TransactionDescriptor != 0;
    }
    Codec::TokenState Tokens;

    // TLS: after StartTls every byte goes through it; StopTls ends it (login-only encryption).
    void StartTls(const TlsOptions& options);
    void StopTls() { m_tlsActive = false; }
    bool TlsActive() const { return m_tlsActive; }

    // Sends one message in packets of PacketSize (or of at most 4096 before login).
    void SendMessage(Codec::PacketType type, std::span<const std::uint8_t> payload);
    // Between requests: the server has already closed the connection.
    bool PeerClosed() const { return m_transport->PeerClosed(); }
    // Reads a whole message (PRELOGIN, handshake replies) into memory.
    Codec::Bytes ReceiveMessage(std::uint8_t* packetType = nullptr);

    // Begins reading a token response; the deadline covers every read until the next call.
    void BeginResponse();
    void SetDeadline(Deadline deadline) { m_deadline = deadline; }
    // A call that mostly finds its bytes already received (reading one row): its time-out and
    // token are armed only when it first has to wait on the network (or sends an ATTENTION), so
    // a row taken from the buffer costs no clock read and no callback registration. A token
    // already cancelled stops the call at once.
    void BeginLazyCall(const Core::CancellationToken& token, int timeoutSeconds);
    void EndLazyCall() noexcept;
    // The response's tokens. Next returns false at the end of the current message.
    bool NextToken(Codec::Token& token);
    // After the end of one message while an ATTENTION is outstanding: read the next.
    void ContinueWithNextMessage();

    // From any thread: stop the running request (ATTENTION is sent from the connection's thread).
    void RequestStop(StopReason reason);
    // Sends an ATTENTION now for the reason, unless one is out already.
    void SendAttention(StopReason reason);
    bool AttentionSent() const { return m_attentionReason != StopReason::None; }
    StopReason AttentionReason() const { return m_attentionReason; }
    // The acknowledgement arrived: forget the ATTENTION.
    void AttentionAcknowledged() { m_attentionReason = StopReason::None; m_stopRequest = StopReason::None; }
    // Sends ATTENTION when a stop was requested or the deadline passed.
    void CheckStop();
    void ClearStop() { m_stopRequest = StopReason::None; }

    // Applies an ENVCHANGE to the negotiated state.
    void Apply(const Codec::EnvChange& change);

private:
    bool Refill() override;
    void ReadPacket(Codec::PacketHeader& header);
    void Fill(std::size_t needed);
    void WriteRaw(std::span<const std::uint8_t> bytes);
    [[noreturn]] void FailStop();
    void ArmLazyCall();

    std::unique_ptr<ITransport> m_transport;
    std::unique_ptr<TlsChannel> m_tls;
    bool m_tlsActive = false;
    Codec::ByteBuffer m_in;      // plain bytes received and not yet consumed
    std::size_t m_inPos = 0;
    Codec::Bytes m_cipher;       // scratch for records
    bool m_messageDone = true;
    Deadline m_deadline;
    Deadline m_attentionDeadline;
    std::atomic<StopReason> m_stopRequest{StopReason::None};
    StopReason m_attentionReason = StopReason::None;
    struct ForwardStop {
        Session* Target;
        void operator()() const { Target->RequestStop(StopReason::Token); }
    };
    const Core::CancellationToken* m_lazyToken = nullptr; // set while a lazy call is not armed yet
    int m_lazyTimeoutSeconds = 0;
    std::optional<std::stop_callback<ForwardStop>> m_lazyRegistration;
};

// The failure a stop reason ends a request with (none for Close).
std::exception_ptr StopFailure(StopReason reason);

} // namespace Tessary::Platform::SqlClient::Detail
