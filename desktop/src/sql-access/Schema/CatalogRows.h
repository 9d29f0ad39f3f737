#pragma once

#include "sql-access/Schema/DatabaseProperties.h"
#include "sql-access/Schema/ExternalTableInfo.h"
#include "sql-access/Schema/SchemaDateTime.h"
#include "sql-access/Schema/TableKind.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// The raw rows of the catalog result sets that are not model records themselves. They carry no
// object ids: the ids travel beside them in the catalog.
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

struct ModuleRow {
    QString Schema{};
    QString Name{};
    QString Kind{};
    SchemaDateTime Created{};
    SchemaDateTime Modified{};
    std::optional<QString> Definition{};
    bool IsSchemaBound = false;
    bool UsesAnsiNulls = false;
    bool UsesQuotedIdentifier = false;
    std::optional<QString> ExecuteAs{};
    friend bool operator==(const ModuleRow&, const ModuleRow&) = default;
};

struct ParameterRow {
    QString Name{};
    QString Type{};
    bool IsOutput = false;
    bool IsReadOnly = false;
    friend bool operator==(const ParameterRow&, const ParameterRow&) = default;
};

struct TriggerRow {
    std::optional<QString> Schema{};
    QString Name{};
    std::optional<QString> Parent{};
    bool IsInsteadOf = false;
    bool IsDisabled = false;
    SchemaDateTime Created{};
    SchemaDateTime Modified{};
    std::optional<QString> Definition{};
    std::optional<QString> Events{};
    friend bool operator==(const TriggerRow&, const TriggerRow&) = default;
};

struct UserTypeRow {
    QString Schema{};
    QString Name{};
    bool IsTableType = false;
    std::optional<QString> BaseType{};
    bool Nullable = false;
    std::optional<qint32> TableObjectId{};
    friend bool operator==(const UserTypeRow&, const UserTypeRow&) = default;
};

struct SequenceRow {
    QString Schema{};
    QString Name{};
    QString Type{};
    QString Start{};
    QString Increment{};
    QString Minimum{};
    QString Maximum{};
    bool IsCycling = false;
    std::optional<QString> Cache{};
    friend bool operator==(const SequenceRow&, const SequenceRow&) = default;
};

struct SynonymRow {
    QString Schema{};
    QString Name{};
    QString Target{};
    friend bool operator==(const SynonymRow&, const SynonymRow&) = default;
};

struct PrincipalRow {
    QString Name{};
    QString Type{};
    std::optional<QString> DefaultSchema{};
    std::optional<QString> AuthenticationType{};
    SchemaDateTime Created{};
    std::optional<QString> Login{};
    friend bool operator==(const PrincipalRow&, const PrincipalRow&) = default;
};

} // namespace Tessary::Sql::Schema
