#pragma once

#include "platform/http/HttpRequest.h"

#include <optional>

namespace Tessary::Platform::Http {

// A complete response: the final status line, its headers and the whole body.
struct HttpResponse {
    int StatusCode = 0;
    // The reason phrase of an HTTP/1.x status line; empty when the server sent none or spoke HTTP/2.
    QString ReasonPhrase;
    QList<HttpHeader> Headers;
    QByteArray Body;
    // The body of a status that is not a success was cut at the client's MaxErrorBodyBytes.
    bool BodyCut = false;

    bool IsSuccessStatusCode() const noexcept { return StatusCode >= 200 && StatusCode <= 299; }
    // The first header of that name, compared ignoring ASCII case.
    std::optional<QByteArray> Header(QByteArrayView name) const;
};

} // namespace Tessary::Platform::Http
