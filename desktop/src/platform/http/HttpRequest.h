#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace Tessary::Platform::Http {

// One header line; names keep the caller's spelling and headers go out in the order given.
struct HttpHeader {
    QByteArray Name;
    QByteArray Value;
    friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

// A request as the caller builds it. Nothing is added to it but what HTTP itself needs (Host,
// Content-Length).
struct HttpRequest {
    QByteArray Method = "GET";
    QUrl Url;
    QList<HttpHeader> Headers;
    QByteArray Body;

    static HttpRequest Get(QUrl url);
    static HttpRequest Post(QUrl url, QByteArray body, QByteArray contentType);
};

} // namespace Tessary::Platform::Http
