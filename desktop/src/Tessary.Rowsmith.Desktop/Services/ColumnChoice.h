#pragma once

#include <QString>

namespace Tessary::Rowsmith::Desktop::Services {

// One row of the key-column picker.
struct ColumnChoice {
    QString Name{};
    QString Type{}; // the column's type as shown
    bool IsChecked = false;

    friend bool operator==(const ColumnChoice&, const ColumnChoice&) = default;
};

} // namespace Tessary::Rowsmith::Desktop::Services
