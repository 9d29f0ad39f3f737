#pragma once

#include "sql-access/Schema/SchemaDateTime.h"

#include <QList>
#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

// A database user or role.
struct PrincipalInfo {
    QString Name{};
    QString Type{}; // SQL_USER, WINDOWS_GROUP, DATABASE_ROLE, ...
    std::optional<QString> DefaultSchema{};
    std::optional<QString> AuthenticationType{};
    SchemaDateTime Created{};
    QList<QString> MemberOf{}; // role names, by name
    QList<QString> Members{};  // a role's members, by name
    std::optional<QString> Description{};
    std::optional<QString> Login{}; // always none on engine edition 5

    // Type ends with "_ROLE" (ordinal).
    bool IsRole() const;

    friend bool operator==(const PrincipalInfo&, const PrincipalInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
