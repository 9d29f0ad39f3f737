#pragma once

#include "platform/core/Cancellation.h"
#include "platform/http/HttpClientOptions.h"
#include "platform/http/HttpResponse.h"

#include <curl/curl.h>

namespace Tessary::Platform::Http {

// One request on its own easy and multi handle, so a cancellation can wake the wait at once
// (curl_multi_wakeup) instead of at libcurl's next progress tick. Connections come from and go back
// to the client's shared cache.
class CurlTransfer {
public:
    CurlTransfer(const HttpRequest& request, const HttpClientOptions& options, CURLSH* share);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    HttpResponse Run(const Core::CancellationToken& cancellation);

    static void GlobalInit();

private:
    void Configure(const HttpRequest& request, CURLSH* share);
    void AddHeaders(const HttpRequest& request);
    [[noreturn]] void ThrowFailure(CURLcode code) const;

    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);

    const HttpClientOptions& m_options;
    QString m_host;
    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    curl_slist* m_headers = nullptr;
    char m_error[CURL_ERROR_SIZE] = {};
    HttpResponse m_response;
    // Why OnBody stopped the transfer, if it did: the body of a success passed MaxBodyBytes, or an
    // error body was cut, which is not a failure.
    bool m_tooLarge = false;
    bool m_errorBodyCut = false;
};

} // namespace Tessary::Platform::Http
