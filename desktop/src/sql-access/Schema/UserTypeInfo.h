#pragma once

#include "sql-access/Schema/ColumnInfo.h"

#include <QList>
#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

// An alias type or a table type.
struct UserTypeInfo {
    QString Schema{};
    QString Name{};
    bool IsTableType = false;
    std::optional<QString> BaseType{}; // an alias type's system type text; none for a table type
    bool Nullable = false;
    QList<ColumnInfo> Columns{};       // a table type's
    std::optional<QString> Description{};

    QString FullName() const;

    friend bool operator==(const UserTypeInfo&, const UserTypeInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
