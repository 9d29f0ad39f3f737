#pragma once

#include "support/tds/TdsTestServer.h"

#include <QByteArray>

#include <cstdint>
#include <deque>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

namespace Tessary::Tests::Tds {

// Packet types (MS-TDS 2.2.3.1.1).
enum class PacketType : std::uint8_t {
    SqlBatch = 0x01, Rpc = 0x03, TabularResult = 0x04, Attention = 0x06, BulkLoad = 0x07, FedAuthToken = 0x08,
    TransactionManager = 0x0E, Login7 = 0x10, Sspi = 0x11, PreLogin = 0x12,
};

struct Message7 {
    PacketType type = PacketType::SqlBatch;
    std::uint8_t status = 0;
    QByteArray payload;
};

// TDS packets over one TCP connection, with TLS once it is negotiated. TLS records travel inside
// PRELOGIN packets during the handshake and directly on TCP afterwards (MS-TDS 3.3.5.2, 2.2.6.5).
class Channel {
public:
    Channel(int fd, WriteShaping shaping);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // One whole client message (packets up to EOM); false when the client closed the connection.
    bool ReadMessage(Message7& message);
    // Without blocking: whether an ATTENTION packet has arrived (it is taken out of the input).
    bool PollAttention();
    // Sends the payload as one message cut into packets of the negotiated size.
    void WriteMessage(PacketType type, const QByteArray& payload);
    // Streams a long message: Append() sends full packets as they fill, Finish() sends the last with EOM.
    void Append(PacketType type, const QByteArray& bytes);
    void Finish(PacketType type);
    // Sends what is buffered as a packet without EOM (a connection about to be dropped mid-message).
    void FlushPartial(PacketType type);
    void SetPacketSize(int size) { m_packetSize = size; }
    int PacketSize() const { return m_packetSize; }

    // Runs the server side of the TLS handshake inside PRELOGIN packets; throws on failure.
    void AcceptTls(SSL_CTX* context, const QByteArray& firstRecords);
    // After a login-only encryption: back to clear text (MS-TDS 2.2.6.5, ENCRYPT_OFF).
    void StopTls();
    bool Encrypted() const { return m_ssl != nullptr && m_tlsActive; }
    void Shutdown();

private:
    bool Fill(bool block);
    bool TakePacket(Message7& packet);
    void SendBytes(const char* data, int size);
    void SendRaw(const char* data, int size);
    void SendPacket(PacketType type, std::uint8_t status, const char* data, int size);
    void FlushTlsOutput(bool asPreLogin);

    int m_fd;
    WriteShaping m_shaping;
    int m_packetSize = 4096;
    std::uint8_t m_packetId = 1;
    QByteArray m_input;
    std::deque<Message7> m_pending;
    QByteArray m_outgoing;
    SSL* m_ssl = nullptr;
    BIO* m_in = nullptr;
    BIO* m_out = nullptr;
    bool m_tlsActive = false;
};

} // namespace Tessary::Tests::Tds
