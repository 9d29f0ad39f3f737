#include "sql-access/Schema/IndexInfo.h"

#include "sql-access/Schema/RecordText.h"

namespace Tessary::Sql::Schema {

QString IndexColumn::ToString() const
{
    return RecordText(u"IndexColumn")
        .Field(u"Name", Name).Field(u"IsDescending", IsDescending).Field(u"IsIncluded", IsIncluded).Done();
}

QList<IndexColumn> IndexInfo::KeyColumns() const
{
    QList<IndexColumn> keys;
    for (const IndexColumn& column : Columns)
        if (!column.IsIncluded)
            keys.append(column);
    return keys;
}

QList<IndexColumn> IndexInfo::IncludedColumns() const
{
    QList<IndexColumn> included;
    for (const IndexColumn& column : Columns)
        if (column.IsIncluded)
            included.append(column);
    return included;
}

bool IndexInfo::IsClustered() const
{
    return Type.startsWith(QLatin1String("CLUSTERED"), Qt::CaseSensitive);
}

QString IndexInfo::ToString() const
{
    return RecordText(u"IndexInfo")
        .Field(u"Name", Name).Field(u"Type", Type).Field(u"IsUnique", IsUnique).Field(u"IsPrimaryKey", IsPrimaryKey)
        .Field(u"IsUniqueConstraint", IsUniqueConstraint).Field(u"IsDisabled", IsDisabled).Field(u"Filter", Filter)
        .List(u"Columns", Columns, u"IndexColumn")
        .List(u"KeyColumns", KeyColumns(), u"IndexColumn")
        .List(u"IncludedColumns", IncludedColumns(), u"IndexColumn")
        .Field(u"IsClustered", IsClustered())
        .Done();
}

} // namespace Tessary::Sql::Schema
