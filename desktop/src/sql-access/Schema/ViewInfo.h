#pragma once

#include "sql-access/Schema/ColumnInfo.h"
#include "sql-access/Schema/ExtendedProperty.h"
#include "sql-access/Schema/SchemaDateTime.h"

#include <QList>
#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

struct ViewInfo {
    QString Schema{};
    QString Name{};
    std::optional<QString> Description{};
    SchemaDateTime Created{};
    SchemaDateTime Modified{};
    std::optional<QString> Definition{}; // none when encrypted
    bool IsSchemaBound = false;
    bool UsesAnsiNulls = false;
    bool UsesQuotedIdentifier = false;
    QList<ColumnInfo> Columns{};
    QList<ExtendedProperty> ExtendedProperties{};

    QString FullName() const;
    bool IsEncrypted() const { return !Definition.has_value(); }

    friend bool operator==(const ViewInfo&, const ViewInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
