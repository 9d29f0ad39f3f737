#pragma once

#include <QString>

namespace Tessary::Sql::Schema {

// One extended property; Value is "" when the server holds NULL.
struct ExtendedProperty {
    QString Name{};
    QString Value{};

    friend bool operator==(const ExtendedProperty&, const ExtendedProperty&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
