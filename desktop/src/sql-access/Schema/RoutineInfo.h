#pragma once

#include "sql-access/Schema/ColumnInfo.h"
#include "sql-access/Schema/ExtendedProperty.h"
#include "sql-access/Schema/SchemaDateTime.h"

#include <QList>
#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

struct ParameterInfo {
    QString Name{}; // leading "@" included
    QString Type{};
    bool IsOutput = false;
    bool IsReadOnly = false;
    std::optional<QString> Description{};

    friend bool operator==(const ParameterInfo&, const ParameterInfo&) = default;
    QString ToString() const;
};

// A stored procedure or function of any kind.
struct RoutineInfo {
    QString Schema{};
    QString Name{};
    QString Kind{}; // SQL_STORED_PROCEDURE, SQL_SCALAR_FUNCTION, CLR_TABLE_VALUED_FUNCTION, ...
    std::optional<QString> Description{};
    SchemaDateTime Created{};
    SchemaDateTime Modified{};
    std::optional<QString> Definition{}; // none when encrypted or from an assembly
    bool IsSchemaBound = false;
    bool UsesAnsiNulls = false;
    bool UsesQuotedIdentifier = false;
    std::optional<QString> ExecuteAs{}; // "OWNER" or a principal; none for the caller
    std::optional<QString> ReturnType{}; // a scalar function's
    QList<ParameterInfo> Parameters{};   // the return value not included
    QList<ColumnInfo> Columns{};         // a table-valued function's result
    QList<ExtendedProperty> ExtendedProperties{};

    QString FullName() const;
    // Kind contains "PROCEDURE" (ordinal).
    bool IsProcedure() const;

    friend bool operator==(const RoutineInfo&, const RoutineInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
