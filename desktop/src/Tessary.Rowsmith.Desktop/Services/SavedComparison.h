#pragma once

#include "engine/CompareOptions.h"
#include "engine/MatchOptions.h"
#include "sql-access/SqlTarget.h"

#include <QString>
#include <QStringList>

namespace Tessary::Rowsmith {
struct RowsmithProject;
}

namespace Tessary::Rowsmith::Desktop::Services {

// One saved comparison: the two databases, the table patterns, and the keys and row filters the
// user chose per table (names compared exactly, as written).
struct SavedComparison {
    Sql::SqlTarget Source{};
    Sql::SqlTarget Target{};
    QStringList Include{};
    QStringList Exclude{};
    KeyChoices Keys{};
    RowFilters Where{};

    // "<source database> to <target database>".
    QString Name() const;
    Rowsmith::MatchOptions MatchOptions() const;

    // The project's databases, patterns, keys and filters, entries in the project's order.
    static SavedComparison FromProject(const RowsmithProject& project);

    friend bool operator==(const SavedComparison&, const SavedComparison&) = default;
};

} // namespace Tessary::Rowsmith::Desktop::Services
