#pragma once

#include <QString>

namespace Tessary::Rowsmith {

// A table left out of the comparison, under its full name, with the user's sentence why.
struct TableSkip {
    QString Name{};
    QString Reason{};
    friend bool operator==(const TableSkip&, const TableSkip&) = default;
};

// A column left out of a table pair.
struct ColumnSkip {
    QString Name{};
    QString Reason{};
    friend bool operator==(const ColumnSkip&, const ColumnSkip&) = default;
};

} // namespace Tessary::Rowsmith
