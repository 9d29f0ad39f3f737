#pragma once

#include "sql-access/Schema/SchemaDateTime.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// Raw rows of catalog sets 11 to 18 that are not model records themselves (ids travel beside them).
namespace Tessary::Sql::Schema {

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
