#pragma once

#include "platform/core/Cancellation.h"

#include <QByteArray>
#include <QUrlQuery>

namespace Tessary::Platform::Identity {

// Where the browser brings the sign-in's answer: a listener on 127.0.0.1 only, on a port the system
// picks, that takes one redirect request and then closes. A reply to "/" whose state is not this
// sign-in's fails the sign-in; other paths (a browser asking for an icon, say) get 404 and are not
// counted. Neither the code nor anything else of the request is ever logged.
class LoopbackRedirectListener {
public:
    // Listens at once; IOException when no loopback port can be had.
    LoopbackRedirectListener();
    ~LoopbackRedirectListener();
    LoopbackRedirectListener(const LoopbackRedirectListener&) = delete;
    LoopbackRedirectListener& operator=(const LoopbackRedirectListener&) = delete;

    quint16 Port() const noexcept { return m_port; }

    // Waits for the redirect and gives its query. AuthenticationFailedException when its state is
    // not the expected one; OperationCanceledException when the token is cancelled.
    QUrlQuery WaitForRedirectAsync(const QByteArray& expectedState, Core::CancellationToken cancellation);

private:
    struct Pending;
    bool Answer(int fd, const QByteArray& head, const QByteArray& expectedState, QUrlQuery& query);

    int m_listenFd = -1;
    int m_wakeFd = -1;
    quint16 m_port = 0;
};

} // namespace Tessary::Platform::Identity
