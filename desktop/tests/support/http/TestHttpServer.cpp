#include "support/http/TestHttpServer.h"

#include "support/http/TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <csignal>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Tessary::Test::Http {

QByteArray ReceivedRequest::Path() const
{
    const qsizetype query = Target.indexOf('?');
    return query < 0 ? Target : Target.left(query);
}

std::optional<QByteArray> ReceivedRequest::HeaderValue(QByteArrayView name) const
{
    for (const Header& header : Headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return std::nullopt;
}

ServedResponse ServedResponse::Json(int status, QByteArray body, QByteArray reason)
{
    ServedResponse response;
    response.Status = status;
    response.Reason = std::move(reason);
    response.Headers.append(Header("Content-Type", "application/json; charset=utf-8"));
    response.Body = std::move(body);
    return response;
}

ServedResponse ServedResponse::Stream(QList<QByteArray> chunks, std::chrono::milliseconds pause)
{
    ServedResponse response;
    response.Headers.append(Header("Content-Type", "text/event-stream"));
    response.Chunks = std::move(chunks);
    response.Pause = pause;
    return response;
}

ServedResponse ServedResponse::Redirect(QByteArray location)
{
    ServedResponse response;
    response.Status = 302;
    response.Reason = "Found";
    response.Headers.append(Header("Location", std::move(location)));
    return response;
}

namespace {

// One accepted connection, plain or TLS.
class Connection {
public:
    Connection(int fd, SSL_CTX* context) : m_fd(fd)
    {
        if (context) {
            m_ssl = SSL_new(context);
            SSL_set_fd(m_ssl, fd);
            m_ok = SSL_accept(m_ssl) == 1;
        }
    }
    ~Connection()
    {
        if (m_ssl) {
            if (m_ok)
                SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
    }
    bool Ok() const { return m_ok; }

    // Appends what arrives; false when the peer closed or failed.
    bool Read(QByteArray& into)
    {
        char buffer[16384];
        const long got = m_ssl ? SSL_read(m_ssl, buffer, sizeof buffer) : ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        into.append(buffer, got);
        return true;
    }
    bool Write(const QByteArray& data)
    {
        qsizetype sent = 0;
        while (sent < data.size()) {
            const long n = m_ssl ? SSL_write(m_ssl, data.constData() + sent, static_cast<int>(data.size() - sent))
                                 : ::send(m_fd, data.constData() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

private:
    int m_fd;
    SSL* m_ssl = nullptr;
    bool m_ok = true;
};

// Reads one request off the connection; none when the peer closed first.
std::optional<ReceivedRequest> ReadRequest(Connection& connection, QByteArray& buffer)
{
    qsizetype end = -1;
    while ((end = buffer.indexOf("\r\n\r\n")) < 0) {
        if (!connection.Read(buffer))
            return std::nullopt;
    }
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    ReceivedRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = first.value(0);
    request.Target = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        request.Headers.append(Header(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
        if (request.Headers.last().first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = request.Headers.last().second.toLongLong();
    }
    buffer.remove(0, end + 4);
    while (buffer.size() < length) {
        if (!connection.Read(buffer))
            return std::nullopt;
    }
    request.Body = buffer.left(length);
    buffer.remove(0, length);
    return request;
}

bool IsChunked(const ServedResponse& response) { return !response.Chunks.isEmpty() || response.Stall; }

// The status line and headers, then the whole body unless it goes out in chunks.
QByteArray Render(const ServedResponse& response)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.Status) + ' ' + response.Reason + "\r\n";
    for (const Header& header : response.Headers)
        out += header.first + ": " + header.second + "\r\n";
    if (IsChunked(response))
        return out + "Transfer-Encoding: chunked\r\n\r\n";
    out += "Content-Length: " + QByteArray::number(response.Body.size()) + "\r\n\r\n";
    out += response.Body;
    return out;
}

QByteArray ChunkOf(const QByteArray& piece)
{
    return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
}

} // namespace

struct TestHttpServer::State {
    Handler handler;
    SSL_CTX* context = nullptr;
    QTemporaryDir folder;
    QString caFile;
    int listenFd = -1;
    quint16 port = 0;

    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::condition_variable wake;
    QList<ReceivedRequest> requests;
    int connections = 0;
    std::set<int> openFds;
    std::vector<std::thread> workers;
    std::thread acceptor;

    void AcceptLoop()
    {
        while (!stopping) {
            const int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) {
                if (stopping)
                    return;
                continue;
            }
            std::lock_guard lock(mutex);
            if (stopping) {
                ::close(fd);
                return;
            }
            // Pieces of a chunked body go out as they are written, not held back by Nagle's rule.
            const int noDelay = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
            openFds.insert(fd);
            const int number = ++connections;
            workers.emplace_back([this, fd, number] { Serve(fd, number); });
        }
    }

    // False when the connection is to end here (a stall, a stop or a failed write).
    bool WriteChunks(Connection& connection, const ServedResponse& response)
    {
        for (qsizetype i = 0; i < response.Chunks.size(); ++i) {
            if (response.Chunks[i].isEmpty())
                continue; // an empty chunk would end the body
            if (i > 0 && response.Pause.count() > 0) {
                std::unique_lock lock(mutex);
                if (wake.wait_for(lock, response.Pause, [this] { return stopping.load(); }))
                    return false;
            }
            if (stopping || !connection.Write(ChunkOf(response.Chunks[i])))
                return false;
        }
        if (response.Stall) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping.load(); });
            return false;
        }
        return connection.Write("0\r\n\r\n");
    }

    void Serve(int fd, int number)
    {
        {
            Connection connection(fd, context);
            QByteArray buffer;
            while (connection.Ok() && !stopping) {
                std::optional<ReceivedRequest> request = ReadRequest(connection, buffer);
                if (!request)
                    break;
                request->Connection = number;
                {
                    std::lock_guard lock(mutex);
                    requests.append(*request);
                }
                ServedResponse response;
                try {
                    response = handler(*request);
                } catch (const std::exception& failure) {
                    response = ServedResponse::Json(500, failure.what(), "Internal Server Error");
                }
                std::unique_lock lock(mutex);
                if (response.Hang)
                    wake.wait(lock, [this] { return stopping.load(); });
                else if (response.Delay.count() > 0)
                    wake.wait_for(lock, response.Delay, [this] { return stopping.load(); });
                lock.unlock();
                if (stopping || !connection.Write(Render(response)))
                    break;
                if (IsChunked(response) && !WriteChunks(connection, response))
                    break;
                if (request->HeaderValue("Connection").value_or("").compare("close", Qt::CaseInsensitive) == 0)
                    break;
            }
        }
        std::lock_guard lock(mutex);
        openFds.erase(fd);
        ::close(fd);
    }
};

TestHttpServer::TestHttpServer(Handler handler, Tls tls) : m_state(std::make_unique<State>())
{
    // OpenSSL writes to the socket with write(): a peer that hung up (a client refusing the
    // certificate) would end the whole test process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    State& s = *m_state;
    s.handler = std::move(handler);
    if (tls == Tls::On) {
        const TestCertificate certificate = TestCertificate::Generate();
        s.caFile = QDir(s.folder.path()).filePath(QStringLiteral("test-ca.pem"));
        QFile file(s.caFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(certificate.CertificatePem) != certificate.CertificatePem.size())
            throw std::runtime_error("test server: cannot write the CA file");
        file.close();
        s.context = SSL_CTX_new(TLS_server_method());
        BIO* certBio = BIO_new_mem_buf(certificate.CertificatePem.constData(), -1);
        BIO* keyBio = BIO_new_mem_buf(certificate.PrivateKeyPem.constData(), -1);
        X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        const bool ok = cert && key && SSL_CTX_use_certificate(s.context, cert) == 1 &&
                        SSL_CTX_use_PrivateKey(s.context, key) == 1;
        X509_free(cert);
        EVP_PKEY_free(key);
        BIO_free(certBio);
        BIO_free(keyBio);
        if (!ok)
            throw std::runtime_error("test server: cannot load the certificate");
    }

    s.listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (s.listenFd < 0 || ::bind(s.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listenFd, 16) != 0 || ::getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    s.port = ntohs(address.sin_port);
    s.acceptor = std::thread([&s] { s.AcceptLoop(); });
}

TestHttpServer::~TestHttpServer()
{
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        ::shutdown(s.listenFd, SHUT_RDWR);
        for (int fd : s.openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    s.wake.notify_all();
    s.acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(s.mutex);
        workers.swap(s.workers);
    }
    for (std::thread& worker : workers)
        worker.join();
    ::close(s.listenFd);
    if (s.context)
        SSL_CTX_free(s.context);
}

quint16 TestHttpServer::Port() const { return m_state->port; }

QString TestHttpServer::BaseUrl() const
{
    return (m_state->context ? QStringLiteral("https://127.0.0.1:") : QStringLiteral("http://127.0.0.1:")) +
           QString::number(m_state->port);
}

QString TestHttpServer::CaFile() const { return m_state->caFile; }

QList<ReceivedRequest> TestHttpServer::Requests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

int TestHttpServer::Connections() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->connections;
}

} // namespace Tessary::Test::Http
