#include "engine/Sync/UndecodedValues.h"

#include "engine/DataTypes.h"
#include "platform/sqlclient/SqlText.h"

namespace Tessary::Rowsmith {

namespace {

// Only these arrive in a code page; Unicode and xml text come as UTF-16, where a lone surrogate
// is the data itself.
bool ReadThroughCodePage(const QString& type)
{
    const std::optional<QString> family = DataTypes::Family(type);
    if (!family)
        return false;
    if (*family == u"sql_variant")
        return true;
    return *family == u"text" && !DataTypes::IsIn(DataTypes::UnicodeTypes, type);
}

// The check of the value at column position i.
void CheckValue(const TablePair& pair, const DataValue& value, int i, bool target)
{
    const ColumnPair& column = pair.Columns[i];
    const QString* text = std::get_if<QString>(&value);
    if (text == nullptr || !Platform::SqlClient::HoldsUndecodedBytes(*text))
        return;
    if (!ReadThroughCodePage(target ? column.TargetType() : column.Type()))
        return;
    throw UndecodedValueException(pair.Name() + QStringLiteral(" holds bytes in column ") +
                                  (target ? column.Target.Name : column.Source.Name) +
                                  QStringLiteral(" that its code page does not define, so no sync was made: such a value "
                                                 "can not be written without changing it."));
}

} // namespace

void UndecodedValues::Check(const TablePair& pair, const RowValues& values, const QList<int>& positions, bool target)
{
    for (int i : positions)
        CheckValue(pair, values.At(i), i, target);
}

QList<int> UndecodedValues::Checked(const TablePair& pair, const QList<int>& positions, bool target)
{
    QList<int> checked;
    for (int i : positions) {
        const ColumnPair& column = pair.Columns[i];
        if (ReadThroughCodePage(target ? column.TargetType() : column.Type()))
            checked.append(i);
    }
    return checked;
}

} // namespace Tessary::Rowsmith
