#include "engine/RowIds.h"

#include "engine/DataValues.h"
#include "engine/SqlLiterals.h"
#include "platform/core/Exceptions.h"

namespace Tessary::Rowsmith {

QString RowIds::Of(const TablePair& pair, const DataRow& key)
{
    if (key.size() != pair.Key.size())
        throw Platform::Core::ArgumentException(QStringLiteral("A row identity needs one value per key column."),
                                                QStringLiteral("key"));
    QStringList literals;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const ColumnPair& column = pair.Key[i];
        literals.append(SqlLiterals::Format(key[i], DataValues::Kind(column.Type()), column.TargetType()));
    }
    return literals.join(QStringLiteral(", "));
}

} // namespace Tessary::Rowsmith
