#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>

namespace Tessary::Platform::Http {

enum class HttpVersion {
    // HTTP/2 where the server offers it over TLS, else HTTP/1.1.
    Negotiated,
    // Always HTTP/1.1, for callers that read the status line's reason phrase.
    Http11,
};

struct HttpClientOptions {
    // The whole exchange, connecting included; a request that takes longer fails with a time-out.
    std::chrono::milliseconds Timeout{std::chrono::seconds(100)};
    HttpVersion Version = HttpVersion::Negotiated;
    // For tests only: trust the certificates in this PEM file instead of the system's. Verification
    // of the peer and its host name stays on either way.
    QString CaFile{};
    // The most of a success response's body ever held: a longer body fails the request with
    // HttpResponseTooLargeException as soon as it passes this, so a hostile or broken server cannot
    // exhaust memory within the time-out.
    qint64 MaxBodyBytes = 32 * 1024 * 1024;
    // Any other status keeps only this much of its body (HttpResponse::BodyCut says so) and the
    // rest is not read: an error body only ever becomes a short sentence.
    qint64 MaxErrorBodyBytes = 8 * 1024;
};

} // namespace Tessary::Platform::Http
