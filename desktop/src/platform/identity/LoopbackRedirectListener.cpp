#include "platform/identity/LoopbackRedirectListener.h"

#include "platform/identity/LoopbackAddress.h"

#include "platform/core/Exceptions.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace Tessary::Platform::Identity {

using namespace Core;

namespace {

constexpr qsizetype MaxHead = 16 * 1024;
constexpr std::size_t MaxConnections = 16;
constexpr int MaxPortAttempts = 64;

void Send(int fd, int status, const char* reason, const char* contentType, const QByteArray& body)
{
    const QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " +
                           contentType + "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
                           "Connection: close\r\nContent-Length: " +
                           QByteArray::number(body.size()) + "\r\n\r\n" + body;
    qsizetype sent = 0;
    while (sent < out.size()) {
        const ssize_t n = ::send(fd, out.constData() + sent, static_cast<size_t>(out.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

QByteArray Page(const char* sentence)
{
    return QByteArray("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tessary</title></head><body><p>") +
           sentence + "</p></body></html>";
}

void SendNotTheReply(int fd)
{
    Send(fd, 400, "Bad Request", "text/plain; charset=utf-8",
         "This is not the reply that Tessary's sign-in is waiting for.\n");
}

// A listening socket on the family's loopback address and the port (0: the system's choice), or -1
// with the error in errno.
int Listen(int family, quint16 port)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (family == AF_INET6) {
        const int one = 1;
        (void)::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        // Held even while ::1 is not configured, so nobody can take it before it is.
        (void)::setsockopt(fd, IPPROTO_IPV6, IPV6_FREEBIND, &one, sizeof one);
    }
    socklen_t size = 0;
    const sockaddr_storage storage = LoopbackAddress(family, port, size);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&storage), size) != 0 || ::listen(fd, 32) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

quint16 PortOf(int fd)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

[[noreturn]] void ThrowNoPort()
{
    throw IOException(QStringLiteral("The sign-in could not listen on a loopback port for the browser's reply."));
}

} // namespace

struct LoopbackRedirectListener::Pending {
    int fd;
    QByteArray head;
    std::chrono::steady_clock::time_point deadline;

    bool SentRequestLine() const { return head.contains("\r\n"); }
    bool SentHead() const { return head.contains("\r\n\r\n"); }

    // Takes what has arrived; false when the peer is gone or its head is too long to be a redirect.
    bool Pull()
    {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (n == 0)
            return false;
        head.append(buffer, n);
        return head.size() <= MaxHead;
    }
};

LoopbackRedirectListener::LoopbackRedirectListener(const QList<quint16>& portsToTryFirst)
{
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        ThrowNoPort();
    for (int attempt = 0; attempt < MaxPortAttempts && m_port == 0; ++attempt) {
        const quint16 wanted = attempt < portsToTryFirst.size() ? portsToTryFirst[attempt] : 0;
        const int v4 = Listen(AF_INET, wanted);
        if (v4 < 0) {
            if (errno == EADDRINUSE && wanted != 0)
                continue;
            break;
        }
        const quint16 port = PortOf(v4);
        const int v6 = port ? Listen(AF_INET6, port) : -1;
        // No IPv6 here (or a kernel that cannot hold ::1 before it is configured): nobody can
        // listen on ::1 either.
        if (v6 >= 0 || (port && (errno == EAFNOSUPPORT || errno == EADDRNOTAVAIL))) {
            m_listenFd = v4;
            m_listen6Fd = v6;
            m_port = port;
            break;
        }
        const int error = errno;
        ::close(v4);
        // Someone else has the port on ::1: the browser could go there, so take another.
        if (error != EADDRINUSE)
            break;
    }
    if (m_port == 0) {
        ::close(m_wakeFd);
        ThrowNoPort();
    }
}

LoopbackRedirectListener::~LoopbackRedirectListener()
{
    ::close(m_listenFd);
    if (m_listen6Fd >= 0)
        ::close(m_listen6Fd);
    ::close(m_wakeFd);
}

QUrlQuery LoopbackRedirectListener::WaitForRedirectAsync(const QByteArray& expectedState,
                                                         CancellationToken cancellation)
{
    using Clock = std::chrono::steady_clock;
    const int wakeFd = m_wakeFd;
    CancellationRegistration wake(cancellation, [wakeFd] {
        const eventfd_t one = 1;
        (void)::eventfd_write(wakeFd, one);
    });

    std::vector<Pending> pending;
    auto closeAll = [&pending] {
        for (const Pending& p : pending)
            ::close(p.fd);
        pending.clear();
    };
    try {
        for (;;) {
            ThrowIfCancellationRequested(cancellation);
            // When every place is taken by a request under way, newcomers wait in the backlog.
            const bool full = pending.size() >= MaxConnections &&
                              std::all_of(pending.begin(), pending.end(), [](const Pending& p) { return p.SentRequestLine(); });
            const short accepting = full ? 0 : POLLIN;
            std::vector<pollfd> fds{{m_wakeFd, POLLIN, 0}, {m_listenFd, accepting, 0}, {m_listen6Fd, accepting, 0}};
            int timeout = -1;
            const Clock::time_point now = Clock::now();
            for (const Pending& p : pending) {
                fds.push_back({p.fd, POLLIN, 0});
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::max(p.deadline - now, Clock::duration::zero()));
                timeout = timeout < 0 ? int(left.count()) : std::min(timeout, int(left.count()));
            }
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
                throw IOException(QStringLiteral("The sign-in stopped listening for the browser's reply."));
            ThrowIfCancellationRequested(cancellation);

            // Read before anything is accepted, so that no descriptor polled above is closed
            // and reused by a new connection within one round.
            for (std::size_t i = 3; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                auto it = std::find_if(pending.begin(), pending.end(), [&](const Pending& p) { return p.fd == fds[i].fd; });
                if (it != pending.end() && !it->Pull()) {
                    ::close(it->fd);
                    pending.erase(it);
                }
            }
            for (std::size_t i = 1; i < 3; ++i)
                if (fds[i].revents & POLLIN)
                    Accept(fds[i].fd, pending);

            for (auto it = pending.begin(); it != pending.end();) {
                if (!it->SentHead()) {
                    ++it;
                    continue;
                }
                QUrlQuery query;
                const bool done = Answer(it->fd, it->head, expectedState, query);
                ::close(it->fd);
                it = pending.erase(it);
                if (done) {
                    closeAll();
                    return query;
                }
            }
            const Clock::time_point after = Clock::now();
            std::erase_if(pending, [after](const Pending& p) {
                if (p.deadline > after)
                    return false;
                ::close(p.fd);
                return true;
            });
        }
    } catch (...) {
        closeAll();
        throw;
    }
}

void LoopbackRedirectListener::Accept(int listenFd, std::vector<Pending>& pending) const
{
    for (;;) {
        // An idle connection gives way to a newcomer, the oldest first; one that has begun its
        // request never does (what it sent is read first), and when every one has, the newcomer
        // waits in the backlog.
        if (pending.size() >= MaxConnections)
            std::erase_if(pending, [](Pending& p) {
                if (p.Pull())
                    return false;
                ::close(p.fd);
                return true;
            });
        auto idle = pending.end();
        if (pending.size() >= MaxConnections) {
            idle = std::find_if(pending.begin(), pending.end(), [](const Pending& p) { return !p.SentRequestLine(); });
            if (idle == pending.end())
                return;
        }
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (idle != pending.end()) {
            ::close(idle->fd);
            pending.erase(idle);
        }
        pending.push_back({fd, {}, std::chrono::steady_clock::now() + m_idleTimeout});
    }
}

bool LoopbackRedirectListener::Answer(int fd, const QByteArray& head, const QByteArray& expectedState,
                                      QUrlQuery& query)
{
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray target = requestLine.value(1);
    const qsizetype mark = target.indexOf('?');
    const QByteArray path = mark < 0 ? target : target.left(mark);
    if (requestLine.value(0) != "GET" || path != "/") {
        SendNotTheReply(fd);
        return false;
    }
    QUrlQuery reply(QString::fromUtf8(mark < 0 ? QByteArray() : target.mid(mark + 1)));
    const QByteArray state = reply.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8();
    if (state.isEmpty() || state != expectedState) {
        SendNotTheReply(fd);
        return false;
    }
    query = reply;
    if (query.hasQueryItem(QStringLiteral("error")))
        Send(fd, 200, "OK", "text/html; charset=utf-8",
             Page("The sign-in did not complete. You can close this window and return to Tessary."));
    else
        Send(fd, 200, "OK", "text/html; charset=utf-8",
             Page("You are signed in. You can close this window and return to Tessary."));
    return true;
}

} // namespace Tessary::Platform::Identity
