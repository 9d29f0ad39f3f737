#pragma once

#include "support/tds/TdsTestServer.h"
#include "support/tds/TlsIdentity.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace Tessary::Tests::Tds {

class Session;

// What the listener and its sessions share: options, handlers, logins and the record of requests.
class ServerState {
public:
    explicit ServerState(ServerOptions options);
    ~ServerState();

    const ServerOptions options;
    std::shared_ptr<const TlsIdentity> tls;
    std::uint16_t port = 0;

    std::optional<Response> Answer(const Request& request) const;
    void Record(const Request& request);
    void RecordLogin(const LoginRecord& login);
    bool CheckPassword(const QString& userName, const QString& password) const;

    void AddHandler(TdsTestServer::Handler handler);
    void AddLogin(const QString& userName, const QString& password);
    std::vector<Request> Requests() const;
    std::vector<LoginRecord> Logins() const;
    int Connections() const;
    bool WaitForRequests(std::size_t count, int timeoutMs) const;
    void RecordClosed();
    bool WaitForClosed(int count, int timeoutMs) const;

private:
    void AcceptLoop();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<TdsTestServer::Handler> m_handlers;
    std::map<QString, QString> m_passwords;
    std::vector<Request> m_requests;
    std::vector<LoginRecord> m_logins;
    int m_closed = 0;
    std::vector<std::pair<std::shared_ptr<Session>, std::thread>> m_sessions;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    bool m_stopping = false;
    std::thread m_acceptor;
};

} // namespace Tessary::Tests::Tds
