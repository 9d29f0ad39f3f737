#pragma once

#include <QString>

namespace Tessary::Sql {

// The answer of a connection test.
struct SqlConnectionReport {
    QString Server{};   // the target's, as stored
    QString Database{}; // where the connection landed, else the target's
    QString Login{};
    QString ProductVersion{};
    QString Edition{};

    friend bool operator==(const SqlConnectionReport&, const SqlConnectionReport&) = default;
    QString ToString() const;
};

size_t qHash(const SqlConnectionReport& report, size_t seed = 0) noexcept;

} // namespace Tessary::Sql
