#pragma once

#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

struct CheckConstraintInfo {
    QString Name{};
    std::optional<QString> Column{}; // none for a table-level check
    QString Definition{};
    bool IsDisabled = false;

    friend bool operator==(const CheckConstraintInfo&, const CheckConstraintInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
