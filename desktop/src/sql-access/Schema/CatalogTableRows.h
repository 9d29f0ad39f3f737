#pragma once

#include "sql-access/Schema/DatabaseProperties.h"
#include "sql-access/Schema/ExternalTableInfo.h"
#include "sql-access/Schema/SchemaDateTime.h"
#include "sql-access/Schema/TableKind.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// Raw rows of catalog sets 0 to 10 that are not model records themselves (ids travel beside them).
namespace Tessary::Sql::Schema {

struct DatabaseRow {
    QString Name{};
    QString Collation{};
    quint8 CompatibilityLevel = 0;
    QString RecoveryModel{};
    SchemaDateTime Created{};
    std::optional<QString> Edition{};
    std::optional<QString> ServiceObjective{};
    QList<DatabaseOption> Options{};
    friend bool operator==(const DatabaseRow&, const DatabaseRow&) = default;
};

struct SchemaRow {
    qint32 Id = 0;
    QString Name{};
    QString Owner{};
    friend bool operator==(const SchemaRow&, const SchemaRow&) = default;
};

struct TableRow {
    QString Schema{};
    QString Name{};
    TableKind Kind = TableKind::Table;
    SchemaDateTime Created{};
    SchemaDateTime Modified{};
    std::optional<QString> FileGroup{};
    bool IsMemoryOptimized = false;
    QString TemporalType{};
    std::optional<QString> HistoryTable{};
    std::optional<ExternalTableInfo> External{};
    friend bool operator==(const TableRow&, const TableRow&) = default;
};

struct ColumnRow {
    QString Name{};
    QString Type{};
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
    std::optional<QString> MaskingFunction{};
    std::optional<QString> EncryptionType{};
    std::optional<QString> EncryptionAlgorithm{};
    std::optional<QString> EncryptionKey{};
    std::optional<QString> BaseType{};
    std::optional<QString> GeneratedAlways{};
    friend bool operator==(const ColumnRow&, const ColumnRow&) = default;
};

struct IndexRow {
    QString Name{};
    QString Type{};
    bool IsUnique = false;
    bool IsPrimaryKey = false;
    bool IsUniqueConstraint = false;
    bool IsDisabled = false;
    std::optional<QString> Filter{};
    friend bool operator==(const IndexRow&, const IndexRow&) = default;
};

struct ForeignKeyRow {
    QString Name{};
    QString ReferencedSchema{};
    QString ReferencedTable{};
    QString OnDelete{};
    QString OnUpdate{};
    bool IsDisabled = false;
    bool IsNotTrusted = false;
    friend bool operator==(const ForeignKeyRow&, const ForeignKeyRow&) = default;
};

struct EdgeConstraintRow {
    QString Name{};
    QString OnDelete{};
    bool IsDisabled = false;
    friend bool operator==(const EdgeConstraintRow&, const EdgeConstraintRow&) = default;
};

} // namespace Tessary::Sql::Schema
