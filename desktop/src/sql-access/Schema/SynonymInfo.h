#pragma once

#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

struct SynonymInfo {
    QString Schema{};
    QString Name{};
    QString Target{}; // as the server keeps it, bracketed parts
    std::optional<QString> Description{};

    QString FullName() const;

    friend bool operator==(const SynonymInfo&, const SynonymInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
