#pragma once

#include "engine/CompareOptions.h"
#include "engine/RowConnection.h"
#include "engine/RowDifference.h"
#include "engine/TableComparison.h"
#include "engine/TableMatch.h"
#include "engine/ValueKind.h"
#include "platform/core/Cancellation.h"

#include <QList>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

namespace Tessary::Rowsmith {

// Called with every differing row of a table, in key order, and waited for.
using DifferenceCallback = std::function<void(const RowDifference&, Platform::Core::CancellationToken)>;

// Compares the rows of table pairs by an ordered merge of two key-ordered reads. Only the
// current row of each side and the kept differing rows are in memory; a Same row is never
// materialised, and columns whose wire layouts match on both sides are compared as raw bytes first.
class RowComparer {
public:
    RowComparer() = delete;

    class RowStream;
    class Counts;
    class MergedRow;
    // Answers true to go on, false to stop the merge.
    using RowVisitor = std::function<bool(const MergedRow&, Platform::Core::CancellationToken)>;

    // Every pair in turn over the two open connections. A table that fails with a SQL Server
    // error or a RowsmithException keeps its counts so far and the error text, values taken out;
    // any other failure, cancellation among them, ends the whole compare.
    static DataComparison CompareAsync(const TableMatch& match, const QList<TablePair>& pairs, RowConnection& source,
                                       RowConnection& target, const CompareOptions& options,
                                       const CompareProgressCallback& progress, Platform::Core::CancellationToken token);
    static TableComparison CompareTableAsync(const TablePair& pair, RowConnection& source, RowConnection& target,
                                             const std::optional<QString>& where, int rowLimit,
                                             const DifferenceCallback& onDifference, Platform::Core::CancellationToken token);
    // Called with every row whose state is not Same, in key order, and waited for; the row's
    // values are read only as they are asked for.
    using RowCallback = std::function<void(const MergedRow&, Platform::Core::CancellationToken)>;
    // CompareTableAsync for a caller that reads only some values of each differing row.
    static TableComparison CompareTableRowsAsync(const TablePair& pair, RowConnection& source, RowConnection& target,
                                                 const std::optional<QString>& where, int rowLimit, const RowCallback& onRow,
                                                 Platform::Core::CancellationToken token);
    // The rows of the given states after the first skip of them, at most take; catches nothing.
    static RowPage ReadRowsAsync(const TablePair& pair, RowConnection& source, RowConnection& target,
                                 const std::optional<QString>& where, const QSet<RowState>& states, int skip, int take,
                                 Platform::Core::CancellationToken token);

    static void MergeAsync(const TablePair& pair, RowConnection& source, RowConnection& target,
                           const std::optional<QString>& where, const RowVisitor& onRow, Platform::Core::CancellationToken token);
    static std::optional<QString> FindWhere(const CompareOptions& options, const QString& table);
    static int IndexOf(const QList<ColumnPair>& columns, const ColumnPair& key);
};

} // namespace Tessary::Rowsmith
