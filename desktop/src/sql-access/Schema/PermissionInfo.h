#pragma once

#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

struct PermissionInfo {
    QString Grantee{};
    QString Permission{}; // SELECT, EXECUTE, ...
    QString State{};      // GRANT, DENY, GRANT_WITH_GRANT_OPTION
    QString Class{};      // DATABASE, OBJECT_OR_COLUMN, SCHEMA
    std::optional<QString> Target{}; // "schema.name" or a schema; none for the database
    std::optional<QString> Column{};

    friend bool operator==(const PermissionInfo&, const PermissionInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
