#include "support/tds/ServerState.h"

#include "support/tds/Session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace Tessary::Tests::Tds {

ServerState::ServerState(ServerOptions o) : options(std::move(o))
{
    m_passwords[options.userName] = options.password;
    if (options.encryption != Encryption::NotSupported || options.encryptionAnswer)
        tls = TlsIdentity::For(options.certificateNames);

    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        throw std::runtime_error("socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(options.port);
    if (options.port != 0) {
        // A fixed port is taken again at once after a restart, not after TIME_WAIT.
        const int on = 1;
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listenFd, 64) != 0) {
        ::close(m_listenFd);
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options.port));
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

ServerState::~ServerState()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (auto& [session, thread] : m_sessions)
            session->Stop();
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    m_acceptor.join();
    for (auto& [session, thread] : m_sessions)
        thread.join();
    ::close(m_listenFd);
    ::close(m_wakeFd);
}

void ServerState::AcceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            ::close(fd);
            return;
        }
        auto session = std::make_shared<Session>(*this, fd, static_cast<int>(m_sessions.size()) + 1);
        std::thread thread([session] { session->Run(); });
        m_sessions.emplace_back(std::move(session), std::move(thread));
    }
}

std::optional<Response> ServerState::Answer(const Request& request) const
{
    std::vector<TdsTestServer::Handler> handlers;
    {
        std::lock_guard lock(m_mutex);
        handlers = m_handlers;
    }
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
        if (std::optional<Response> r = (*it)(request))
            return r;
    return std::nullopt;
}

void ServerState::Record(const Request& request)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    m_changed.notify_all();
}

void ServerState::RecordLogin(const LoginRecord& login)
{
    std::lock_guard lock(m_mutex);
    m_logins.push_back(login);
    m_changed.notify_all();
}

bool ServerState::CheckPassword(const QString& userName, const QString& password) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_passwords.find(userName);
    return it != m_passwords.end() && it->second == password;
}

void ServerState::AddHandler(TdsTestServer::Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handlers.push_back(std::move(handler));
}

void ServerState::AddLogin(const QString& userName, const QString& password)
{
    std::lock_guard lock(m_mutex);
    m_passwords[userName] = password;
}

std::vector<Request> ServerState::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<LoginRecord> ServerState::Logins() const
{
    std::lock_guard lock(m_mutex);
    return m_logins;
}

int ServerState::Connections() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_sessions.size());
}

bool ServerState::WaitForRequests(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
}

void ServerState::RecordClosed()
{
    std::lock_guard lock(m_mutex);
    ++m_closed;
    m_changed.notify_all();
}

bool ServerState::WaitForClosed(int count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_closed >= count; });
}

} // namespace Tessary::Tests::Tds
