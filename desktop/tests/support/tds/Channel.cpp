#include "support/tds/Channel.h"

#include "support/tds/Wire.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Tessary::Tests::Tds {

namespace {

constexpr std::uint8_t StatusEom = 0x01, StatusIgnore = 0x02;
constexpr int HeaderSize = 8;

bool Readable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r >= 0)
            return r > 0;
        if (errno != EINTR)
            return true; // let the read report the failure
    }
}

std::string TlsErrors()
{
    std::string text;
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        text += text.empty() ? "" : "; ";
        text += buf;
    }
    return text.empty() ? "TLS failure" : text;
}

} // namespace

Channel::Channel(int fd, WriteShaping shaping) : m_fd(fd), m_shaping(shaping) {}

Channel::~Channel()
{
    if (m_ssl)
        SSL_free(m_ssl);
    ::close(m_fd);
}

void Channel::Shutdown() { ::shutdown(m_fd, SHUT_RDWR); }

bool Channel::Fill(bool block)
{
    char buf[65536];
    for (;;) {
        if (m_tlsActive) {
            const int r = SSL_read(m_ssl, buf, sizeof buf);
            if (r > 0) {
                m_input.append(buf, r);
                return true;
            }
            const int err = SSL_get_error(m_ssl, r);
            if (err == SSL_ERROR_ZERO_RETURN)
                return false;
            if (err != SSL_ERROR_WANT_READ)
                throw ProtocolError("TLS read failed: " + TlsErrors());
        }
        if (!block && !Readable(m_fd, 0))
            return true;
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (m_tlsActive)
            BIO_write(m_in, buf, static_cast<int>(n));
        else {
            m_input.append(buf, static_cast<int>(n));
            return true;
        }
    }
}

bool Channel::TakePacket(Message7& packet)
{
    if (m_input.size() < HeaderSize)
        return false;
    const int length = (static_cast<std::uint8_t>(m_input[2]) << 8) | static_cast<std::uint8_t>(m_input[3]);
    if (length < HeaderSize)
        throw ProtocolError("packet length below its header");
    if (m_input.size() < length)
        return false;
    packet.type = static_cast<PacketType>(static_cast<std::uint8_t>(m_input[0]));
    packet.status = static_cast<std::uint8_t>(m_input[1]);
    packet.payload = m_input.mid(HeaderSize, length - HeaderSize);
    m_input.remove(0, length);
    return true;
}

bool Channel::ReadMessage(Message7& message)
{
    message = {};
    bool started = false;
    for (;;) {
        Message7 packet;
        if (!m_pending.empty()) {
            packet = std::move(m_pending.front());
            m_pending.pop_front();
        } else if (!TakePacket(packet)) {
            if (!Fill(true))
                return false;
            continue;
        }
        if (packet.type == PacketType::Attention) {
            message = std::move(packet);
            return true;
        }
        if (!started) {
            message.type = packet.type;
            message.status = packet.status;
            started = true;
        } else if (packet.type != message.type) {
            throw ProtocolError("packet type changes inside a message");
        }
        message.payload.append(packet.payload);
        if (packet.status & StatusEom) {
            if (packet.status & StatusIgnore) { // the client abandoned this message (MS-TDS 2.2.3.1.2)
                message = {};
                started = false;
                continue;
            }
            message.status = packet.status;
            return true;
        }
    }
}

bool Channel::PollAttention()
{
    while (Readable(m_fd, 0) || (m_tlsActive && SSL_pending(m_ssl) > 0)) {
        const auto before = m_input.size();
        if (!Fill(false) || m_input.size() == before)
            break;
    }
    Message7 packet;
    while (TakePacket(packet))
        m_pending.push_back(std::move(packet));
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        if (it->type == PacketType::Attention) {
            m_pending.erase(it);
            return true;
        }
    return false;
}

void Channel::SendRaw(const char* data, int size)
{
    const int piece = m_shaping.chunkBytes > 0 ? m_shaping.chunkBytes : size;
    for (int at = 0; at < size;) {
        const int want = std::min(piece, size - at);
        int sent = 0;
        while (sent < want) {
            const ssize_t n = ::send(m_fd, data + at + sent, static_cast<size_t>(want - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw ConnectionEnded("the client went away");
            sent += static_cast<int>(n);
        }
        at += want;
        if (m_shaping.delayMs > 0 && at < size)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_shaping.delayMs));
    }
}

void Channel::SendBytes(const char* data, int size)
{
    if (!m_tlsActive) {
        SendRaw(data, size);
        return;
    }
    if (SSL_write(m_ssl, data, size) != size)
        throw ProtocolError("TLS write failed: " + TlsErrors());
    FlushTlsOutput(false);
}

void Channel::SendPacket(PacketType type, std::uint8_t status, const char* data, int size)
{
    QByteArray packet;
    packet.reserve(HeaderSize + size);
    const int length = HeaderSize + size;
    const char header[HeaderSize] = {static_cast<char>(type), static_cast<char>(status),
                                     static_cast<char>(length >> 8), static_cast<char>(length & 0xFF),
                                     0, 0x34, static_cast<char>(m_packetId++), 0};
    packet.append(header, HeaderSize);
    packet.append(data, size);
    SendBytes(packet.constData(), static_cast<int>(packet.size()));
}

void Channel::Append(PacketType type, const QByteArray& bytes)
{
    m_outgoing.append(bytes);
    const int body = m_packetSize - HeaderSize;
    int at = 0;
    while (m_outgoing.size() - at > body) {
        SendPacket(type, 0, m_outgoing.constData() + at, body);
        at += body;
    }
    m_outgoing.remove(0, at);
}

void Channel::Finish(PacketType type)
{
    SendPacket(type, StatusEom, m_outgoing.constData(), static_cast<int>(m_outgoing.size()));
    m_outgoing.clear();
}

void Channel::FlushPartial(PacketType type)
{
    if (!m_outgoing.isEmpty())
        SendPacket(type, 0, m_outgoing.constData(), static_cast<int>(m_outgoing.size()));
    m_outgoing.clear();
}

void Channel::WriteMessage(PacketType type, const QByteArray& payload)
{
    Append(type, payload);
    Finish(type);
}

void Channel::FlushTlsOutput(bool asPreLogin)
{
    QByteArray bytes;
    char buf[16384];
    for (int n; (n = BIO_read(m_out, buf, sizeof buf)) > 0;)
        bytes.append(buf, n);
    if (bytes.isEmpty())
        return;
    if (asPreLogin)
        WriteMessage(PacketType::PreLogin, bytes);
    else
        SendRaw(bytes.constData(), static_cast<int>(bytes.size()));
}

void Channel::AcceptTls(SSL_CTX* context, const QByteArray& firstRecords)
{
    m_ssl = SSL_new(context);
    m_in = BIO_new(BIO_s_mem());
    m_out = BIO_new(BIO_s_mem());
    SSL_set_bio(m_ssl, m_in, m_out);
    SSL_set_accept_state(m_ssl);
    BIO_write(m_in, firstRecords.constData(), static_cast<int>(firstRecords.size()));
    for (;;) {
        const int r = SSL_do_handshake(m_ssl);
        FlushTlsOutput(true);
        if (r == 1)
            break;
        if (SSL_get_error(m_ssl, r) != SSL_ERROR_WANT_READ)
            throw ProtocolError("TLS handshake failed: " + TlsErrors());
        Message7 message;
        if (!ReadMessage(message))
            throw ProtocolError("the client closed the connection during the TLS handshake");
        if (message.type != PacketType::PreLogin)
            throw ProtocolError("TLS handshake data outside PRELOGIN packets");
        BIO_write(m_in, message.payload.constData(), static_cast<int>(message.payload.size()));
    }
    m_tlsActive = true;
}

void Channel::StopTls()
{
    m_tlsActive = false;
    SSL_free(m_ssl);
    m_ssl = nullptr;
    m_in = m_out = nullptr;
}

} // namespace Tessary::Tests::Tds
