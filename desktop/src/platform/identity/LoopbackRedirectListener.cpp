#include "platform/identity/LoopbackRedirectListener.h"

#include "platform/core/Exceptions.h"
#include "platform/identity/IdentityExceptions.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace Tessary::Platform::Identity {

using namespace Core;

namespace {

constexpr qsizetype MaxHead = 16 * 1024;
constexpr std::size_t MaxConnections = 16;

void Send(int fd, int status, const char* reason, const QByteArray& page)
{
    const QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                           "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                           "Connection: close\r\nContent-Length: " +
                           QByteArray::number(page.size()) + "\r\n\r\n" + page;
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

} // namespace

struct LoopbackRedirectListener::Pending {
    int fd;
    QByteArray head;
};

LoopbackRedirectListener::LoopbackRedirectListener()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_listenFd < 0 || m_wakeFd < 0 ||
        ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 32) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
        throw IOException(QStringLiteral("The sign-in could not listen on a loopback port for the browser's reply."));
    }
    m_port = ntohs(address.sin_port);
}

LoopbackRedirectListener::~LoopbackRedirectListener()
{
    ::close(m_listenFd);
    ::close(m_wakeFd);
}

QUrlQuery LoopbackRedirectListener::WaitForRedirectAsync(const QByteArray& expectedState,
                                                         CancellationToken cancellation)
{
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
            std::vector<pollfd> fds{{m_wakeFd, POLLIN, 0}, {m_listenFd, POLLIN, 0}};
            for (const Pending& p : pending)
                fds.push_back({p.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                throw IOException(QStringLiteral("The sign-in stopped listening for the browser's reply."));
            ThrowIfCancellationRequested(cancellation);

            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                auto it = std::find_if(pending.begin(), pending.end(), [&](const Pending& p) { return p.fd == fds[i].fd; });
                if (it == pending.end())
                    continue;
                char buffer[4096];
                const ssize_t n = ::recv(it->fd, buffer, sizeof buffer, 0);
                bool drop = n <= 0;
                if (n > 0) {
                    it->head.append(buffer, n);
                    drop = it->head.size() > MaxHead;
                    if (!drop && it->head.contains("\r\n\r\n")) {
                        QUrlQuery query;
                        const int fd = it->fd;
                        const QByteArray head = it->head;
                        pending.erase(it);
                        const bool done = Answer(fd, head, expectedState, query);
                        ::close(fd);
                        if (done) {
                            closeAll();
                            return query;
                        }
                        continue;
                    }
                }
                if (drop) {
                    ::close(it->fd);
                    pending.erase(it);
                }
            }
            // Accepted only after the reads, so that no descriptor polled above is closed and
            // reused by a new connection within one round.
            if (fds[1].revents & POLLIN) {
                int fd;
                while ((fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
                    // A browser may open idle connections ahead of time; the oldest gives way.
                    if (pending.size() >= MaxConnections) {
                        ::close(pending.front().fd);
                        pending.erase(pending.begin());
                    }
                    pending.push_back({fd, {}});
                }
            }
        }
    } catch (...) {
        closeAll();
        throw;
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
        Send(fd, 404, "Not Found", Page("Not found."));
        return false;
    }
    query = QUrlQuery(QString::fromUtf8(mark < 0 ? QByteArray() : target.mid(mark + 1)));
    const QByteArray state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8();
    if (state.isEmpty() || state != expectedState) {
        Send(fd, 400, "Bad Request", Page("This reply does not belong to the sign-in that Tessary started. Close this window and sign in again."));
        throw AuthenticationFailedException(
            QStringLiteral("The browser's reply did not belong to this sign-in (its state did not match)."));
    }
    if (query.hasQueryItem(QStringLiteral("error")))
        Send(fd, 200, "OK", Page("The sign-in did not complete. You can close this window and return to Tessary."));
    else
        Send(fd, 200, "OK", Page("You are signed in. You can close this window and return to Tessary."));
    return true;
}

} // namespace Tessary::Platform::Identity
