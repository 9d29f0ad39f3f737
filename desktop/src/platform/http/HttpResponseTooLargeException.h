#pragma once

#include "platform/core/Exceptions.h"

namespace Tessary::Platform::Http {

// A success response whose body passed the client's MaxBodyBytes; the transfer stopped there.
class HttpResponseTooLargeException : public Core::HttpRequestException {
public:
    HttpResponseTooLargeException(QString message, int statusCode, qint64 limit)
        : HttpRequestException(std::move(message), statusCode), m_limit(limit) {}
    // The most the client would hold, in bytes.
    qint64 Limit() const noexcept { return m_limit; }
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Http.HttpResponseTooLargeException")
private:
    qint64 m_limit;
};

} // namespace Tessary::Platform::Http
