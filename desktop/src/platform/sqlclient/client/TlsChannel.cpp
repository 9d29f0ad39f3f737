#include "platform/sqlclient/client/TlsChannel.h"

#include "platform/core/Exceptions.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

namespace Tessary::Platform::SqlClient::Detail {

namespace {

using Core::TlsAuthenticationException;

QString OpenSslErrors()
{
    QString text;
    while (const unsigned long e = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(e, buffer, sizeof buffer);
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QString::fromLatin1(buffer);
    }
    return text.isEmpty() ? QStringLiteral("no detail") : text;
}

bool IsIpAddress(const QByteArray& host)
{
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.constData(), buffer) == 1 || inet_pton(AF_INET6, host.constData(), buffer) == 1;
}

} // namespace

struct TlsChannel::State {
    SSL_CTX* Context = nullptr;
    SSL* Ssl = nullptr;
    BIO* In = nullptr;  // records from the server, owned by Ssl
    BIO* Out = nullptr; // records to the server, owned by Ssl
    ~State()
    {
        if (Ssl)
            SSL_free(Ssl);
        if (Context)
            SSL_CTX_free(Context);
    }
};

TlsChannel::TlsChannel(const TlsOptions& options) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    ERR_clear_error();
    s.Context = SSL_CTX_new(TLS_client_method());
    if (!s.Context)
        throw TlsAuthenticationException(QStringLiteral("TLS could not be set up: %1").arg(OpenSslErrors()));
    // TDS 7.x carries the handshake inside PRELOGIN, which servers support up to TLS 1.2.
    SSL_CTX_set_min_proto_version(s.Context, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(s.Context, TLS1_2_VERSION);
    if (options.TrustServerCertificate) {
        SSL_CTX_set_verify(s.Context, SSL_VERIFY_NONE, nullptr);
    } else {
        SSL_CTX_set_verify(s.Context, SSL_VERIFY_PEER, nullptr);
        const bool loaded = options.CaFile.isEmpty()
            ? SSL_CTX_set_default_verify_paths(s.Context) == 1
            : SSL_CTX_load_verify_locations(s.Context, options.CaFile.toLocal8Bit().constData(), nullptr) == 1;
        if (!loaded)
            throw TlsAuthenticationException(
                QStringLiteral("The certificate authorities could not be loaded: %1").arg(OpenSslErrors()));
    }
    s.Ssl = SSL_new(s.Context);
    s.In = BIO_new(BIO_s_mem());
    s.Out = BIO_new(BIO_s_mem());
    SSL_set_bio(s.Ssl, s.In, s.Out);
    SSL_set_connect_state(s.Ssl);
    const QByteArray host = options.HostName.toUtf8();
    const bool isAddress = IsIpAddress(host);
    if (!isAddress)
        SSL_set_tlsext_host_name(s.Ssl, host.constData());
    if (!options.TrustServerCertificate) {
        X509_VERIFY_PARAM* param = SSL_get0_param(s.Ssl);
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        const int ok = isAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, host.constData())
                                 : X509_VERIFY_PARAM_set1_host(param, host.constData(), std::size_t(host.size()));
        if (ok != 1)
            throw TlsAuthenticationException(QStringLiteral("The server name can not be checked against a certificate."));
    }
}

TlsChannel::~TlsChannel() = default;

void TlsChannel::Drain(Codec::Bytes& out)
{
    char buffer[16384];
    int n;
    while ((n = BIO_read(m_state->Out, buffer, sizeof buffer)) > 0)
        out.insert(out.end(), buffer, buffer + n);
}

void TlsChannel::Handshake(const std::function<void(std::span<const std::uint8_t>)>& send,
                           const std::function<Codec::Bytes()>& receive)
{
    SSL* ssl = m_state->Ssl;
    for (;;) {
        ERR_clear_error();
        const int rc = SSL_do_handshake(ssl);
        Codec::Bytes pending;
        Drain(pending);
        if (!pending.empty())
            send(pending);
        if (rc == 1)
            return;
        const int error = SSL_get_error(ssl, rc);
        if (error == SSL_ERROR_WANT_READ) {
            const Codec::Bytes records = receive();
            BIO_write(m_state->In, records.data(), int(records.size()));
            continue;
        }
        const long verify = SSL_get_verify_result(ssl);
        if (verify != X509_V_OK)
            throw TlsAuthenticationException(
                QStringLiteral("The server's TLS certificate was not accepted: %1.")
                    .arg(QString::fromLatin1(X509_verify_cert_error_string(verify))));
        throw TlsAuthenticationException(QStringLiteral("The TLS handshake with the server failed: %1").arg(OpenSslErrors()));
    }
}

void TlsChannel::Encrypt(std::span<const std::uint8_t> plain, Codec::Bytes& out)
{
    std::size_t done = 0;
    while (done < plain.size()) {
        ERR_clear_error();
        std::size_t written = 0;
        if (SSL_write_ex(m_state->Ssl, plain.data() + done, plain.size() - done, &written) != 1)
            throw TlsAuthenticationException(QStringLiteral("TLS encryption failed: %1").arg(OpenSslErrors()));
        done += written;
        Drain(out);
    }
    Drain(out);
}

void TlsChannel::Decrypt(std::span<const std::uint8_t> records, Codec::ByteBuffer& plain)
{
    // A TLS record holds at most 16 KB of plain bytes.
    constexpr std::size_t RecordPlainBytes = 16384;
    if (!records.empty())
        BIO_write(m_state->In, records.data(), int(records.size()));
    for (;;) {
        std::uint8_t* room = plain.Room(RecordPlainBytes);
        std::size_t n = 0;
        ERR_clear_error();
        const int rc = SSL_read_ex(m_state->Ssl, room, RecordPlainBytes, &n);
        if (rc == 1) {
            plain.Commit(n);
            continue;
        }
        const int error = SSL_get_error(m_state->Ssl, rc);
        if (error == SSL_ERROR_WANT_READ)
            return;
        if (error == SSL_ERROR_ZERO_RETURN)
            throw Core::IOException(QStringLiteral("The server closed the TLS session."));
        throw TlsAuthenticationException(QStringLiteral("TLS decryption failed: %1").arg(OpenSslErrors()));
    }
}

} // namespace Tessary::Platform::SqlClient::Detail
