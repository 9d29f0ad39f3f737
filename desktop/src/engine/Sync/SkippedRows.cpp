#include "engine/Sync/SkippedRows.h"

#include "platform/core/InvariantNumber.h"

namespace Tessary::Rowsmith {

qint64 SkippedRows::In(const QList<TableSync>& tables)
{
    qint64 rows = 0;
    for (const TableSync& table : tables)
        rows += table.Skipped;
    return rows;
}

QString SkippedRows::AsTheyAre(qint64 rows)
{
    return Platform::Core::InvariantNumber::WithThousands(rows) +
           (rows == 1 ? QStringLiteral(" row as it is") : QStringLiteral(" rows as they are"));
}

QString SkippedRows::NothingChanges(qint64 rows)
{
    return QStringLiteral("This script changes nothing: your choices leave ") + AsTheyAre(rows) + u'.';
}

} // namespace Tessary::Rowsmith
