#pragma once

#include "sql-access/Schema/ExtendedProperty.h"

#include <QList>
#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

struct ColumnEncryption {
    QString KeyName{};
    QString Type{};      // "" when the catalog gives none
    QString Algorithm{}; // "" when the catalog gives none

    friend bool operator==(const ColumnEncryption&, const ColumnEncryption&) = default;
    QString ToString() const;
};

// A column of a table, view, table-valued function or table type. The last four fields stay none
// for columns of views, functions and table types.
struct ColumnInfo {
    QString Name{};
    QString Type; // T-SQL type text: nvarchar(50), decimal(18,2), dbo.Phone
    bool Nullable = false;
    bool IsIdentity = false;
    std::optional<QString> IdentitySeed{};
    std::optional<QString> IdentityIncrement{};
    std::optional<QString> Computed{};
    bool IsPersisted = false;
    std::optional<QString> DefaultName{};
    std::optional<QString> Default{};
    std::optional<QString> Collation{};
    bool IsRowGuid = false;
    bool IsSparse = false;
    std::optional<QString> Description{};
    QList<ExtendedProperty> ExtendedProperties{};
    std::optional<QString> MaskingFunction{};
    std::optional<ColumnEncryption> Encryption{};
    std::optional<QString> BaseType{};
    std::optional<QString> GeneratedAlways{};

    friend bool operator==(const ColumnInfo&, const ColumnInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
