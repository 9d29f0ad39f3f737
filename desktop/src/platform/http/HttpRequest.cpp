#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

namespace Tessary::Platform::Http {

HttpRequest HttpRequest::Get(QUrl url)
{
    HttpRequest request;
    request.Url = std::move(url);
    return request;
}

HttpRequest HttpRequest::Post(QUrl url, QByteArray body, QByteArray contentType)
{
    HttpRequest request;
    request.Method = "POST";
    request.Url = std::move(url);
    request.Headers.append(HttpHeader{"Content-Type", std::move(contentType)});
    request.Body = std::move(body);
    return request;
}

std::optional<QByteArray> HttpResponse::Header(QByteArrayView name) const
{
    for (const HttpHeader& header : Headers) {
        if (header.Name.compare(name, Qt::CaseInsensitive) == 0)
            return header.Value;
    }
    return std::nullopt;
}

} // namespace Tessary::Platform::Http
