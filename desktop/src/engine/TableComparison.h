#pragma once

#include "engine/RowDifference.h"
#include "engine/TableSkip.h"
#include "platform/core/OrderedMap.h"

#include <QList>
#include <QString>

#include <optional>

namespace Tessary::Rowsmith {

// Per source column name (ordinal), how many Different rows differ in it.
using ColumnChangeCounts = Platform::Core::OrderedMap<QString, qint64>;

// The result of comparing one table pair.
struct TableComparison {
    QString Table{}; // the source table's full name
    qint64 Same = 0;
    qint64 Different = 0;
    qint64 OnlyInSource = 0;
    qint64 OnlyInTarget = 0;
    QList<RowDifference> Rows{}; // the first differing rows in key order, at most the row limit
    bool MoreRows = false;       // a differing row arrived when the limit was reached
    std::optional<QString> Error{}; // why the compare stopped, row values taken out
    ColumnChangeCounts ColumnChanges{};

    bool IsIdentical() const noexcept { return !Error && Different == 0 && OnlyInSource == 0 && OnlyInTarget == 0; }

    friend bool operator==(const TableComparison&, const TableComparison&) = default;
};

// One page of a table's merged rows for the row grid.
struct RowPage {
    QString Table{};
    QList<RowDifference> Rows{};
    bool More = false; // a further row of the requested states follows the page

    friend bool operator==(const RowPage&, const RowPage&) = default;
};

// The result of a compare: one TableComparison per compared pair, in the order compared.
struct DataComparison {
    QString Source{};
    QString Target{};
    QList<TableComparison> Tables{};
    QList<TableSkip> Skipped{};

    friend bool operator==(const DataComparison&, const DataComparison&) = default;
};

} // namespace Tessary::Rowsmith
