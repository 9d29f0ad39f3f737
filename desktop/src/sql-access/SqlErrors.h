#pragma once

#include <QString>
#include <exception>

namespace Tessary::Sql {

class SqlErrors {
public:
    // The SQL Server message with the row values it quotes taken out.
    static QString WithoutValues(const QString& text);

    // Whether the failure, or any failure it wraps, comes from the server's TLS certificate: a TLS
    // authentication failure, or a message that mentions "certificate" in any case.
    static bool IsCertificateProblem(const std::exception& failure);
    static bool IsCertificateProblem(const std::exception_ptr& failure);
};

} // namespace Tessary::Sql
