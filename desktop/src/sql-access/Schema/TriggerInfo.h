#pragma once

#include "sql-access/Schema/SchemaDateTime.h"

#include <QList>
#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

struct TriggerInfo {
    std::optional<QString> Schema{}; // none for a database trigger
    QString Name{};
    std::optional<QString> Parent{}; // "schema.name" of its table or view; none for a database trigger
    QList<QString> Events{};         // INSERT, UPDATE, ... in the catalog's order
    bool IsInsteadOf = false;
    bool IsDisabled = false;
    SchemaDateTime Created{};
    SchemaDateTime Modified{};
    std::optional<QString> Definition{};
    std::optional<QString> Description{};

    // "schema.name", or the bare name of a database trigger.
    QString FullName() const;

    friend bool operator==(const TriggerInfo&, const TriggerInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
