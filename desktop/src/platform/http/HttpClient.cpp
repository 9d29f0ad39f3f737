#include "platform/http/HttpClient.h"

#include "platform/http/CurlTransfer.h"

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace Tessary::Platform::Http {

// One connection cache, DNS cache and TLS session cache for every request of a client, whichever
// thread sends it; libcurl asks for a lock per kind of shared data.
struct HttpClient::Shared {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    Shared()
    {
        CurlTransfer::GlobalInit();
        share = curl_share_init();
        if (!share)
            throw std::bad_alloc();
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::Lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::Unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~Shared() { curl_share_cleanup(share); }

    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<Shared*>(self)->locks.at(static_cast<std::size_t>(data)).lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* self)
    {
        static_cast<Shared*>(self)->locks.at(static_cast<std::size_t>(data)).unlock();
    }
};

HttpClient::HttpClient(HttpClientOptions options)
    : m_options(std::move(options)), m_shared(std::make_unique<Shared>())
{
}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::SendAsync(const HttpRequest& request, Core::CancellationToken cancellation)
{
    Core::ThrowIfCancellationRequested(cancellation);
    CurlTransfer transfer(request, m_options, m_shared->share);
    return transfer.Run(cancellation);
}

} // namespace Tessary::Platform::Http
