#pragma once

#include "platform/http/HttpClient.h"

namespace Tessary::Core::Resources {

// The one way the program's own Azure and provider requests are sent: each request gets one "Azure"
// log line with its method, place, status and time (never a header, body or token).
class DiagnosticHttp {
public:
    // Sends with the given client and reads the whole body. A network failure or time-out is logged
    // as an error and passed on; the caller's cancellation passes without a line.
    static Platform::Http::HttpResponse SendAsync(Platform::Http::HttpClient& client,
                                                  const Platform::Http::HttpRequest& request,
                                                  Platform::Core::CancellationToken cancellation);

    // Host and path of an absolute address (no scheme, port, query or fragment); a relative one up
    // to its first "?".
    static QString Place(const QUrl& url);
};

} // namespace Tessary::Core::Resources
