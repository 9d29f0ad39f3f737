#pragma once

#include <QString>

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
};

} // namespace Tessary::Platform::Http
