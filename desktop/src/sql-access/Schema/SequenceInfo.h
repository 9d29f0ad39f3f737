#pragma once

#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

// A sequence; its numbers are the server's decimal digits.
struct SequenceInfo {
    QString Schema{};
    QString Name{};
    QString Type{};
    QString Start{};
    QString Increment{};
    QString Minimum{};
    QString Maximum{};
    bool IsCycling = false;
    std::optional<QString> Cache{}; // "NO CACHE", a size, or none for the server's default
    std::optional<QString> Description{};

    QString FullName() const;

    friend bool operator==(const SequenceInfo&, const SequenceInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
