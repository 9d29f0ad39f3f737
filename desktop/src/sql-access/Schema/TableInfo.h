#pragma once

#include "sql-access/Schema/CheckConstraintInfo.h"
#include "sql-access/Schema/ColumnInfo.h"
#include "sql-access/Schema/EdgeConstraintInfo.h"
#include "sql-access/Schema/ExtendedProperty.h"
#include "sql-access/Schema/ExternalTableInfo.h"
#include "sql-access/Schema/ForeignKeyInfo.h"
#include "sql-access/Schema/IndexInfo.h"
#include "sql-access/Schema/SchemaDateTime.h"
#include "sql-access/Schema/TableKind.h"
#include "sql-access/Schema/TableSpace.h"

#include <QList>
#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

// One user table with everything that hangs off it.
struct TableInfo {
    QString Schema{};
    QString Name{};
    TableKind Kind = TableKind::Table;
    std::optional<QString> Description{};
    SchemaDateTime Created{};
    SchemaDateTime Modified{};
    std::optional<QString> FileGroup{};
    bool IsMemoryOptimized = false;
    QString TemporalType{}; // "HISTORY_TABLE" marks a system-versioned table's history
    std::optional<QString> HistoryTable{};
    std::optional<ExternalTableInfo> External{};
    QList<ColumnInfo> Columns{};                   // by column id
    QList<IndexInfo> Indexes{};                    // primary key's first, then by name
    QList<ForeignKeyInfo> ForeignKeys{};           // by name
    QList<CheckConstraintInfo> CheckConstraints{}; // by name
    QList<EdgeConstraintInfo> EdgeConstraints{};   // by name
    QList<ExtendedProperty> ExtendedProperties{};  // by name, the description left out
    std::optional<TableSpace> Space{};

    // Schema + "." + Name, unquoted: the table's identity in lists, maps and messages.
    QString FullName() const;
    // The first index marked as primary key, none without one.
    std::optional<IndexInfo> PrimaryKey() const;

    friend bool operator==(const TableInfo&, const TableInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
