#pragma once

#include "platform/core/Cancellation.h"

#include <QByteArray>
#include <QList>
#include <QUrlQuery>

#include <chrono>
#include <vector>

namespace Tessary::Platform::Identity {

// Where the browser brings the sign-in's answer (http://localhost:<port>). The port is held on both
// loopback addresses, 127.0.0.1 and ::1, for the whole sign-in, so that no other local process can
// listen where a browser that resolves localhost to either would go. Only a GET of "/" whose state
// is this sign-in's ends the wait; any other request gets a plain 400 page and the wait goes on,
// so that a web page or process knocking on the port cannot end or take the sign-in. Neither the
// code nor anything else of a request is ever logged.
class LoopbackRedirectListener {
public:
    // Listens at once, on a port free on both addresses: the given ones first (tests), then ports
    // the system picks. IOException when no such port can be had.
    explicit LoopbackRedirectListener(const QList<quint16>& portsToTryFirst = {});
    ~LoopbackRedirectListener();
    LoopbackRedirectListener(const LoopbackRedirectListener&) = delete;
    LoopbackRedirectListener& operator=(const LoopbackRedirectListener&) = delete;

    quint16 Port() const noexcept { return m_port; }
    // Whether ::1 is held too; false only on a machine without IPv6, where nobody can listen there.
    bool HoldsIpv6Loopback() const noexcept { return m_listen6Fd >= 0; }

    // A connection that has not sent its whole request this long after it was opened is dropped
    // (browsers open idle ones ahead of time, and open another when one is gone).
    void SetIdleTimeout(std::chrono::milliseconds timeout) noexcept { m_idleTimeout = timeout; }

    // Waits for the redirect and gives its query; OperationCanceledException when the token is
    // cancelled, which is the only way a wait without the right reply ends.
    QUrlQuery WaitForRedirectAsync(const QByteArray& expectedState, Core::CancellationToken cancellation);

private:
    struct Pending;
    void Accept(int listenFd, std::vector<Pending>& pending) const;
    static bool Answer(int fd, const QByteArray& head, const QByteArray& expectedState, QUrlQuery& query);

    int m_listenFd = -1;
    int m_listen6Fd = -1;
    int m_wakeFd = -1;
    quint16 m_port = 0;
    std::chrono::milliseconds m_idleTimeout{std::chrono::seconds(5)};
};

} // namespace Tessary::Platform::Identity
