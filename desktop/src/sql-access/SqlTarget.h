#pragma once

#include "sql-access/SqlSignIn.h"

#include <QString>
#include <optional>

namespace Tessary::Sql {

// One side of a comparison, as the user gave it. Server and Database may carry surrounding blanks:
// every use that reaches SQL Server trims them, equality does not (ordinal, untrimmed).
struct SqlTarget {
    QString Server{};
    QString Database{};
    SqlSignIn SignIn = SqlSignIn::Entra;
    bool TrustServerCertificate = false;
    std::optional<QString> UserName{}; // used only with SqlLogin

    friend bool operator==(const SqlTarget&, const SqlTarget&) = default;

    // "SqlTarget { Server = ..., Database = ..., SignIn = ..., TrustServerCertificate = ..., UserName = ... }"
    QString ToString() const;
};

size_t qHash(const SqlTarget& target, size_t seed = 0) noexcept;

} // namespace Tessary::Sql
