#pragma once

#include "platform/core/Cancellation.h"
#include "platform/http/HttpClientOptions.h"
#include "platform/http/HttpResponse.h"

#include <memory>

namespace Tessary::Platform::Http {

// The program's one HTTP client (libcurl). Safe to share between threads; requests made through one
// client reuse its connections. TLS peers are always verified, redirects are never followed, and
// nothing about a request is ever logged. Proxies come from the environment (http_proxy,
// https_proxy, no_proxy), but a loopback host is always reached directly.
//
// Failures are kept apart: the caller's cancellation is OperationCanceledException, the client's
// time-out is TimeoutException, and a request that got no response is HttpRequestException without
// a status (with a TlsAuthenticationException inside when the TLS peer was refused). A response of
// any status is a success here.
class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request and reads the whole response; blocks until done and wakes at once when the
    // token is cancelled.
    HttpResponse SendAsync(const HttpRequest& request, Core::CancellationToken cancellation = {});

    const HttpClientOptions& Options() const noexcept { return m_options; }

private:
    struct Shared;
    HttpClientOptions m_options;
    std::unique_ptr<Shared> m_shared;
};

} // namespace Tessary::Platform::Http
