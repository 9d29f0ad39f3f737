#pragma once

#include "sql-access/Schema/ExtendedProperty.h"

#include <QList>
#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

struct SchemaInfo {
    QString Name{};
    QString Owner{};
    std::optional<QString> Description{};
    QList<ExtendedProperty> ExtendedProperties{};

    friend bool operator==(const SchemaInfo&, const SchemaInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
