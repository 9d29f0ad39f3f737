#pragma once

#include <QString>

namespace Tessary::Sql {

// One Azure SQL database found by the Resource Graph listing; every text is "" when the listing
// row has none.
struct SqlDatabaseInfo {
    QString Server{};     // the host name to connect to
    QString ServerName{}; // the logical server's name
    QString Database{};
    QString Location{};
    QString ResourceGroup{};
    QString SubscriptionId{};
    QString SubscriptionName{};
    QString TenantId{};
    QString ServiceObjective{};
    QString ResourceId{};

    friend bool operator==(const SqlDatabaseInfo&, const SqlDatabaseInfo&) = default;
    QString ToString() const;
};

size_t qHash(const SqlDatabaseInfo& info, size_t seed = 0) noexcept;

} // namespace Tessary::Sql
