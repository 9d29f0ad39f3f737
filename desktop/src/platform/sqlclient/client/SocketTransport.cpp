#include "platform/sqlclient/client/Transport.h"

#include "platform/core/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tessary::Platform::SqlClient {

namespace {

using Core::IOException;

int PollTimeout(const Deadline& deadline)
{
    if (!deadline)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left + 1, 1 << 30));
}

[[noreturn]] void Fail(const QString& what, int error)
{
    throw IOException(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error))));
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { if (m_fd >= 0) ::close(m_fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    int Release() { const int fd = m_fd; m_fd = -1; return fd; }
private:
    int m_fd;
};

// Waits for the socket or the wake event; false when the deadline passed or the wake fired.
bool WaitFor(int fd, short events, int wakeFd, const Deadline& deadline)
{
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        const int rc = ::poll(fds, 2, PollTimeout(deadline));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            Fail(QStringLiteral("Waiting for the server failed"), errno);
        if (rc == 0)
            return false;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] auto r = ::read(wakeFd, &count, sizeof count);
            return false;
        }
        return true;
    }
}

class SocketTransport final : public ITransport {
public:
    SocketTransport(int fd, int wakeFd) : m_fd(fd), m_wake(wakeFd) {}

    void Write(std::span<const std::uint8_t> bytes, Deadline deadline) override
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_fd.Get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += std::size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!WaitFor(m_fd.Get(), POLLOUT, m_wake.Get(), deadline) && deadline && Clock::now() >= *deadline)
                    throw Core::TimeoutException(QStringLiteral("Sending to the server timed out."));
                continue;
            }
            Fail(QStringLiteral("Sending to the server failed"), errno);
        }
    }

    std::size_t Read(std::span<std::uint8_t> buffer, Deadline deadline) override
    {
        for (;;) {
            const ssize_t n = ::recv(m_fd.Get(), buffer.data(), buffer.size(), 0);
            if (n > 0)
                return std::size_t(n);
            if (n == 0)
                throw IOException(QStringLiteral("The server closed the connection."));
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                Fail(QStringLiteral("Receiving from the server failed"), errno);
            if (!WaitFor(m_fd.Get(), POLLIN, m_wake.Get(), deadline))
                return 0;
        }
    }

    void Wake() override
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto r = ::write(m_wake.Get(), &one, sizeof one);
    }

    bool PeerClosed() override
    {
        std::uint8_t byte;
        for (;;) {
            const ssize_t n = ::recv(m_fd.Get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n == 0)
                return true;
            if (n > 0)
                return false;
            if (errno == EINTR)
                continue;
            return errno != EAGAIN && errno != EWOULDBLOCK;
        }
    }

private:
    Fd m_fd;
    Fd m_wake;
};

struct AddressList {
    addrinfo* List = nullptr;
    ~AddressList() { if (List) freeaddrinfo(List); }
};

AddressList Resolve(const QString& host, std::uint16_t port, int socketType)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = socketType;
    AddressList result;
    const int rc = getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &result.List);
    if (rc != 0)
        throw IOException(QStringLiteral("The server name %1 could not be resolved: %2")
                              .arg(host, QString::fromLocal8Bit(gai_strerror(rc))));
    return result;
}

class SocketTransportFactory final : public ITransportFactory {
public:
    std::unique_ptr<ITransport> Connect(const QString& host, std::uint16_t port, Deadline deadline,
                                        Core::CancellationToken token) override
    {
        const AddressList addresses = Resolve(host, port, SOCK_STREAM);
        Fd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        if (wake.Get() < 0)
            Fail(QStringLiteral("Creating an event failed"), errno);
        const int wakeFd = wake.Get();
        Core::CancellationRegistration registration(token, [wakeFd] {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto r = ::write(wakeFd, &one, sizeof one);
        });
        int lastError = ECONNREFUSED;
        for (addrinfo* a = addresses.List; a; a = a->ai_next) {
            Core::ThrowIfCancellationRequested(token);
            Fd fd(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
            if (fd.Get() < 0) {
                lastError = errno;
                continue;
            }
            if (::connect(fd.Get(), a->ai_addr, a->ai_addrlen) != 0) {
                if (errno != EINPROGRESS) {
                    lastError = errno;
                    continue;
                }
                if (!WaitFor(fd.Get(), POLLOUT, wakeFd, deadline)) {
                    Core::ThrowIfCancellationRequested(token);
                    throw Core::TimeoutException(QStringLiteral("Connecting to %1 timed out.").arg(host));
                }
                int error = 0;
                socklen_t len = sizeof error;
                ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &len);
                if (error != 0) {
                    lastError = error;
                    continue;
                }
            }
            const int on = 1;
            ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::setsockopt(fd.Get(), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
            return std::make_unique<SocketTransport>(fd.Release(), wake.Release());
        }
        Fail(QStringLiteral("Connecting to %1, port %2 failed").arg(host).arg(port), lastError);
    }

    QByteArray QueryBrowser(const QString& host, const QByteArray& request, Deadline deadline,
                            Core::CancellationToken token) override
    {
        const AddressList addresses = Resolve(host, 1434, SOCK_DGRAM);
        Fd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        const int wakeFd = wake.Get();
        Core::CancellationRegistration registration(token, [wakeFd] {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto r = ::write(wakeFd, &one, sizeof one);
        });
        for (addrinfo* a = addresses.List; a; a = a->ai_next) {
            Fd fd(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
            if (fd.Get() < 0 || ::connect(fd.Get(), a->ai_addr, a->ai_addrlen) != 0)
                continue;
            if (::send(fd.Get(), request.constData(), std::size_t(request.size()), 0) < 0)
                continue;
            if (!WaitFor(fd.Get(), POLLIN, wakeFd, deadline)) {
                Core::ThrowIfCancellationRequested(token);
                continue;
            }
            QByteArray reply(65535, Qt::Uninitialized);
            const ssize_t n = ::recv(fd.Get(), reply.data(), std::size_t(reply.size()), 0);
            if (n > 0) {
                reply.resize(n);
                return reply;
            }
        }
        throw IOException(QStringLiteral("The SQL Server Browser on %1 did not answer.").arg(host));
    }
};

} // namespace

std::shared_ptr<ITransportFactory> SocketTransports()
{
    static const auto factory = std::make_shared<SocketTransportFactory>();
    return factory;
}

} // namespace Tessary::Platform::SqlClient
