#include "foundation/Resources/DiagnosticHttp.h"

#include "foundation/Diagnostics/DiagnosticLog.h"
#include "platform/core/Exceptions.h"

#include <chrono>
#include <cmath>

namespace Tessary::Core::Resources {

using namespace Platform::Core;
using namespace Platform::Http;
using Diagnostics::DiagnosticLog;

QString DiagnosticHttp::Place(const QUrl& url)
{
    if (url.isRelative()) {
        const QString text = url.toString(QUrl::FullyEncoded);
        const qsizetype query = text.indexOf(u'?');
        return query < 0 ? text : text.left(query);
    }
    // An address with no path is sent for "/", and an IPv6 host keeps the brackets it is written with.
    const QString host = url.host(QUrl::FullyEncoded);
    const QString path = url.path(QUrl::FullyEncoded);
    return (host.contains(u':') ? u'[' + host + u']' : host) + (path.isEmpty() ? QStringLiteral("/") : path);
}

HttpResponse DiagnosticHttp::SendAsync(HttpClient& client, const HttpRequest& request, CancellationToken cancellation)
{
    const auto start = std::chrono::steady_clock::now();
    auto elapsedMs = [start] {
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        return QString::number(std::llround(elapsed.count()));
    };
    const QString method = QString::fromLatin1(request.Method);
    auto logFailure = [&](const std::exception& failure) {
        if (!cancellation.stop_requested())
            DiagnosticLog::Error(QStringLiteral("Azure"),
                                 method + u' ' + Place(request.Url) + QStringLiteral(" after ") + elapsedMs() +
                                     QStringLiteral(" ms"),
                                 failure);
    };
    HttpResponse response;
    try {
        response = client.SendAsync(request, cancellation);
    } catch (const TimeoutException& failure) {
        logFailure(failure);
        throw;
    } catch (const HttpRequestException& failure) {
        logFailure(failure);
        throw;
    }
    DiagnosticLog::Write(QStringLiteral("Azure"), method + u' ' + Place(request.Url) + u' ' +
                                                      QString::number(response.StatusCode) + QStringLiteral(" in ") +
                                                      elapsedMs() + QStringLiteral(" ms"));
    return response;
}

} // namespace Tessary::Core::Resources
