#pragma once

#include "platform/sqlclient/codec/ByteBuffer.h"
#include "platform/sqlclient/codec/ByteWriter.h"

#include <QString>

#include <functional>
#include <memory>
#include <span>

namespace Tessary::Platform::SqlClient::Detail {

struct TlsOptions {
    QString HostName;            // verified against the certificate (DNS name or IP address)
    bool TrustServerCertificate = false;
    QString CaFile;              // trust only this PEM file (tests); empty: the system's CAs
};

// TLS 1.2 through OpenSSL memory BIOs, so the handshake can travel inside PRELOGIN packets and
// the session records over the raw stream. Failures are Core::TlsAuthenticationException; a
// refused certificate says "certificate".
class TlsChannel {
public:
    explicit TlsChannel(const TlsOptions& options);
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Runs the handshake: send carries our records to the server, receive returns the server's
    // next bytes. Every byte OpenSSL still holds is flushed before it returns.
    void Handshake(const std::function<void(std::span<const std::uint8_t>)>& send,
                   const std::function<Codec::Bytes()>& receive);
    // Encrypts plain bytes into records appended to out.
    void Encrypt(std::span<const std::uint8_t> plain, Codec::Bytes& out);
    // Decrypts received record bytes, appending whatever plain bytes are complete (straight into
    // plain's room, without a copy between).
    void Decrypt(std::span<const std::uint8_t> records, Codec::ByteBuffer& plain);

private:
    struct State;
    std::unique_ptr<State> m_state;
    void Drain(Codec::Bytes& out);
};

} // namespace Tessary::Platform::SqlClient::Detail
