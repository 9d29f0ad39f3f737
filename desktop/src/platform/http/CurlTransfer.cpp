#include "platform/http/CurlTransfer.h"

#include "platform/http/HttpResponseTooLargeException.h"

#include <QHostAddress>

#include <algorithm>
#include <mutex>

namespace Tessary::Platform::Http {

using namespace Core;

namespace {

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool HasHeader(const HttpRequest& request, QByteArrayView name)
{
    for (const HttpHeader& header : request.Headers) {
        if (header.Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A name or value with a line break or NUL would let the caller's text start a header of its own.
void CheckHeader(const HttpHeader& header)
{
    static const QByteArray separators = QByteArrayLiteral("()<>@,;:\\\"/[]?={} \t");
    bool nameOk = !header.Name.isEmpty();
    for (char c : header.Name) {
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F || separators.contains(c))
            nameOk = false;
    }
    if (!nameOk)
        throw ArgumentException(QStringLiteral("An HTTP header name must be a token."), QStringLiteral("request"));
    if (header.Value.contains('\r') || header.Value.contains('\n') || header.Value.contains('\0'))
        throw ArgumentException(QStringLiteral("An HTTP header value must not hold a line break."),
                                QStringLiteral("request"));
}

QString Megabytes(qint64 bytes)
{
    if (bytes % (1024 * 1024) == 0)
        return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

QString Seconds(std::chrono::milliseconds timeout)
{
    if (timeout.count() % 1000 == 0)
        return QString::number(timeout.count() / 1000) + (timeout.count() == 1000 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
    return QString::number(timeout.count()) + QStringLiteral(" ms");
}

} // namespace

void CurlTransfer::GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlTransfer::CurlTransfer(const HttpRequest& request, const HttpClientOptions& options, CURLSH* share)
    : m_options(options), m_host(request.Url.host())
{
    const QString scheme = request.Url.scheme().toLower();
    if (!request.Url.isValid() || (scheme != u"https" && scheme != u"http") || m_host.isEmpty())
        throw ArgumentException(QStringLiteral("An HTTP request needs an absolute http or https address."),
                                QStringLiteral("request"));
    if (request.Method.isEmpty())
        throw ArgumentException(QStringLiteral("An HTTP request needs a method."), QStringLiteral("request"));
    for (const HttpHeader& header : request.Headers)
        CheckHeader(header);

    GlobalInit();
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
    if (!m_easy || !m_multi) {
        curl_easy_cleanup(m_easy);
        curl_multi_cleanup(m_multi);
        throw std::bad_alloc();
    }
    try {
        Configure(request, share);
    } catch (...) {
        // No destructor runs for a constructor that throws.
        curl_easy_cleanup(m_easy);
        curl_multi_cleanup(m_multi);
        curl_slist_free_all(m_headers);
        throw;
    }
}

CurlTransfer::~CurlTransfer()
{
    curl_multi_remove_handle(m_multi, m_easy);
    curl_easy_cleanup(m_easy);
    curl_multi_cleanup(m_multi);
    curl_slist_free_all(m_headers);
}

void CurlTransfer::Configure(const HttpRequest& request, CURLSH* share)
{
    const QByteArray url = request.Url.toEncoded();
    curl_easy_setopt(m_easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(m_easy, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    if (!m_options.CaFile.isEmpty()) {
        const QByteArray caFile = m_options.CaFile.toLocal8Bit();
        curl_easy_setopt(m_easy, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(m_easy, CURLOPT_CAPATH, nullptr);
    }
    if (IsLoopbackHost(m_host))
        curl_easy_setopt(m_easy, CURLOPT_PROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, static_cast<long>(m_options.Timeout.count()));
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SHARE, share);
    curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION,
                     m_options.Version == HttpVersion::Http11 ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_2TLS);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);

    // CURLOPT_POSTFIELDS keeps only the pointer: the request outlives the transfer.
    const QByteArray method = request.Method.toUpper();
    if (method == "GET" && request.Body.isEmpty()) {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, request.Body.constData());
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
        if (method != "POST")
            curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, request.Method.constData());
    }
    AddHeaders(request);
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
}

void CurlTransfer::AddHeaders(const HttpRequest& request)
{
    auto add = [this](const QByteArray& line) {
        curl_slist* next = curl_slist_append(m_headers, line.constData());
        if (!next)
            throw std::bad_alloc();
        m_headers = next;
    };
    for (const HttpHeader& header : request.Headers)
        add(header.Value.isEmpty() ? header.Name + ';' : header.Name + ": " + header.Value);
    // libcurl's own defaults: "Name:" with nothing after it removes them.
    if (!HasHeader(request, "Accept"))
        add("Accept:");
    if (!HasHeader(request, "Expect"))
        add("Expect:");
    if (!HasHeader(request, "Content-Type"))
        add("Content-Type:");
}

HttpResponse CurlTransfer::Run(const CancellationToken& cancellation)
{
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
        throw std::bad_alloc();
    CURLM* multi = m_multi;
    CancellationRegistration wake(cancellation, [multi] { curl_multi_wakeup(multi); });

    int running = 1;
    while (running > 0) {
        ThrowIfCancellationRequested(cancellation);
        if (curl_multi_perform(m_multi, &running) != CURLM_OK)
            throw HttpRequestException(QStringLiteral("The HTTP request to %1 failed.").arg(m_host));
        if (running > 0)
            curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
    ThrowIfCancellationRequested(cancellation);

    CURLcode code = CURLE_OK;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE)
            code = message->data.result;
    }
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    if (m_tooLarge)
        throw HttpResponseTooLargeException(QStringLiteral("The response from %1 is larger than %2, so it was not read.")
                                                .arg(m_host, Megabytes(m_options.MaxBodyBytes)),
                                            static_cast<int>(status), m_options.MaxBodyBytes);
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && m_errorBodyCut))
        ThrowFailure(code);

    m_response.StatusCode = static_cast<int>(status);
    return std::move(m_response);
}

void CurlTransfer::ThrowFailure(CURLcode code) const
{
    const QString detail = m_error[0] ? QString::fromUtf8(m_error) : QString::fromUtf8(curl_easy_strerror(code));
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        throw TimeoutException(QStringLiteral("The HTTP request to %1 timed out after %2.")
                                   .arg(m_host, Seconds(m_options.Timeout)));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        throw HttpRequestException(
            QStringLiteral("The TLS connection to %1 could not be established securely.").arg(m_host), std::nullopt,
            std::make_exception_ptr(TlsAuthenticationException(detail)));
    default:
        throw HttpRequestException(QStringLiteral("The HTTP request to %1 failed: %2").arg(m_host, detail));
    }
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    const qint64 length = static_cast<qint64>(size * count);
    QByteArray& body = transfer->m_response.Body;
    long status = 0;
    curl_easy_getinfo(transfer->m_easy, CURLINFO_RESPONSE_CODE, &status);
    const bool success = status >= 200 && status <= 299;
    const qint64 limit = std::max<qint64>(0, success ? transfer->m_options.MaxBodyBytes : transfer->m_options.MaxErrorBodyBytes);
    if (body.size() + length <= limit) {
        body.append(data, static_cast<qsizetype>(length));
        return size * count;
    }
    // Answering less than was given stops the transfer at once; nothing past the limit is held.
    if (success) {
        transfer->m_tooLarge = true;
        body.clear();
        return 0;
    }
    body.append(data, static_cast<qsizetype>(limit - body.size()));
    transfer->m_response.BodyCut = true;
    transfer->m_errorBodyCut = true;
    return 0;
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    HttpResponse& response = transfer->m_response;
    if (line.startsWith("HTTP/")) {
        // A new status line (after "100 Continue", for one) starts the response over.
        response.Headers.clear();
        response.ReasonPhrase.clear();
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() > 2) {
            const qsizetype start = line.indexOf(' ', line.indexOf(' ') + 1) + 1;
            response.ReasonPhrase = QString::fromLatin1(line.mid(start)).trimmed();
        }
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        response.Headers.append(HttpHeader{line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

} // namespace Tessary::Platform::Http
