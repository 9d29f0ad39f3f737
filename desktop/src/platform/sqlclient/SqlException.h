#pragma once

#include "platform/core/Exceptions.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace Tessary::Platform::SqlClient {

// One ERROR or INFO token of a response (MS-TDS 2.2.7.10 / 2.2.7.13), or a client-made error.
struct SqlError {
    int Number = 0;
    std::uint8_t State = 0;
    std::uint8_t Class = 0;
    QString Message;
    QString Server;
    QString Procedure;
    int LineNumber = 0;
    bool operator==(const SqlError&) const = default;
};

// A failure reported by SQL Server (every error of the response, in order) or by the client
// about the server (network, TLS, protocol: Inner() holds the cause). Time-outs carry number -2.
class SqlException : public Core::Exception {
public:
    static constexpr int TimeoutNumber = -2;

    explicit SqlException(QList<SqlError> errors, std::exception_ptr inner = nullptr);
    // A client-made failure with one error of class 20 and the given number.
    static SqlException Client(QString message, int number = 0, std::exception_ptr inner = nullptr,
                               std::uint8_t errorClass = 20);
    static SqlException Timeout();

    const QList<SqlError>& Errors() const noexcept { return m_errors; }
    // The first error's fields.
    int Number() const;
    std::uint8_t Class() const;
    std::uint8_t State() const;
    QString Server() const;
    QString Procedure() const;
    int LineNumber() const;

    // Chosen as deadlock victim (1205) anywhere in the list.
    bool IsDeadlock() const;
    bool IsTimeout() const { return Number() == TimeoutNumber; }

    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.SqlClient.SqlException")

private:
    QList<SqlError> m_errors;
};

// A getter called on a NULL column.
class SqlNullValueException : public Core::InvalidOperationException {
public:
    SqlNullValueException()
        : InvalidOperationException(QStringLiteral("Data is Null. This method or property cannot be called on Null values.")) {}
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.SqlClient.SqlNullValueException")
};

// A typed getter called on a column of another type.
class InvalidCastException : public Core::InvalidOperationException {
public:
    using InvalidOperationException::InvalidOperationException;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.SqlClient.InvalidCastException")
};

// The server sent bytes that break MS-TDS. The connection is unusable afterwards.
class TdsProtocolException : public Core::Exception {
public:
    using Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.SqlClient.TdsProtocolException")
};

} // namespace Tessary::Platform::SqlClient
