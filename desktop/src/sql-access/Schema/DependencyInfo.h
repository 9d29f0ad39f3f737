#pragma once

#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

// A reference from a view, routine or trigger to another object or type.
struct DependencyInfo {
    QString Referencing{}; // "schema.name", unbracketed
    std::optional<QString> ReferencedServer{};
    std::optional<QString> ReferencedDatabase{};
    std::optional<QString> ReferencedSchema{};
    QString ReferencedName{};
    std::optional<QString> ReferencedType{}; // "TYPE", an object type, or none when unresolved

    // The present parts of server, database, schema and name joined with "."; "" counts as present.
    QString ReferencedFullName() const;
    bool IsExternal() const { return ReferencedServer.has_value() || ReferencedDatabase.has_value(); }

    friend bool operator==(const DependencyInfo&, const DependencyInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
