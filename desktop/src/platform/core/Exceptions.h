#pragma once

#include "platform/core/Exception.h"

#include <optional>

// The failure kinds the program distinguishes. Each keeps the user's sentence as its message.
namespace Tessary::Platform::Core {

// A call with an argument only a programming error can break; ParamName names it.
class ArgumentException : public Exception {
public:
    ArgumentException(QString message, QString paramName = {}, std::exception_ptr inner = nullptr)
        : Exception(std::move(message), std::move(inner)), m_paramName(std::move(paramName)) {}
    const QString& ParamName() const noexcept { return m_paramName; }
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Core.ArgumentException")
private:
    QString m_paramName;
};

class InvalidOperationException : public Exception {
public:
    using Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Core.InvalidOperationException")
};

class IOException : public Exception {
public:
    using Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Core.IOException")
};

class UnauthorizedAccessException : public Exception {
public:
    using Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Core.UnauthorizedAccessException")
};

// The caller's cancellation. Never a SQL, I/O or invalid-operation failure.
class OperationCanceledException : public Exception {
public:
    explicit OperationCanceledException(QString message = QStringLiteral("The operation was canceled."),
                                        std::exception_ptr inner = nullptr)
        : Exception(std::move(message), std::move(inner)) {}
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Core.OperationCanceledException")
};

// A time-out is a failure of its own, kept apart from the caller's cancellation.
class TimeoutException : public Exception {
public:
    using Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Core.TimeoutException")
};

// A JSON text that does not parse or does not fit: Path like "$.member", zero-based line and
// byte position in the line (none when unknown).
class JsonException : public Exception {
public:
    JsonException(QString message, QString path = {}, std::optional<qint64> line = {},
                  std::optional<qint64> bytePositionInLine = {}, std::exception_ptr inner = nullptr)
        : Exception(std::move(message), std::move(inner)), m_path(std::move(path)), m_line(line),
          m_position(bytePositionInLine) {}
    const QString& Path() const noexcept { return m_path; }
    std::optional<qint64> LineNumber() const noexcept { return m_line; }
    std::optional<qint64> BytePositionInLine() const noexcept { return m_position; }
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Core.JsonException")
private:
    QString m_path;
    std::optional<qint64> m_line;
    std::optional<qint64> m_position;
};

// An HTTP exchange that failed; StatusCode is none when no response arrived.
class HttpRequestException : public Exception {
public:
    HttpRequestException(QString message, std::optional<int> statusCode = {}, std::exception_ptr inner = nullptr)
        : Exception(std::move(message), std::move(inner)), m_status(statusCode) {}
    std::optional<int> StatusCode() const noexcept { return m_status; }
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Core.HttpRequestException")
private:
    std::optional<int> m_status;
};

// The peer's certificate or the TLS handshake was refused.
class TlsAuthenticationException : public Exception {
public:
    using Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Core.TlsAuthenticationException")
};

} // namespace Tessary::Platform::Core
