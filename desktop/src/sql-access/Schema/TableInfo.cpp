#include "sql-access/Schema/TableInfo.h"

#include "sql-access/Schema/RecordText.h"

namespace Tessary::Sql::Schema {

QString ExternalTableInfo::ToString() const
{
    return RecordText(u"ExternalTableInfo")
        .Field(u"DataSource", DataSource).Field(u"Location", Location).Field(u"FileFormat", FileFormat)
        .Field(u"RemoteSchema", RemoteSchema).Field(u"RemoteObject", RemoteObject).Done();
}

QString TableSpace::ToString() const
{
    return RecordText(u"TableSpace")
        .Field(u"Rows", Rows).Field(u"ReservedKb", ReservedKb).Field(u"UsedKb", UsedKb).Field(u"DataKb", DataKb)
        .Field(u"IndexKb", IndexKb()).Field(u"UnusedKb", UnusedKb()).Done();
}

QString TableInfo::FullName() const
{
    return Schema + QLatin1Char('.') + Name;
}

std::optional<IndexInfo> TableInfo::PrimaryKey() const
{
    for (const IndexInfo& index : Indexes)
        if (index.IsPrimaryKey)
            return index;
    return std::nullopt;
}

QString TableInfo::ToString() const
{
    return RecordText(u"TableInfo")
        .Field(u"Schema", Schema).Field(u"Name", Name).Field(u"Kind", Schema::ToString(Kind))
        .Field(u"Description", Description).Field(u"Created", Created).Field(u"Modified", Modified)
        .Field(u"FileGroup", FileGroup).Field(u"IsMemoryOptimized", IsMemoryOptimized)
        .Field(u"TemporalType", TemporalType).Field(u"HistoryTable", HistoryTable).Field(u"External", External)
        .List(u"Columns", Columns, u"ColumnInfo").List(u"Indexes", Indexes, u"IndexInfo")
        .List(u"ForeignKeys", ForeignKeys, u"ForeignKeyInfo")
        .List(u"CheckConstraints", CheckConstraints, u"CheckConstraintInfo")
        .List(u"EdgeConstraints", EdgeConstraints, u"EdgeConstraintInfo")
        .List(u"ExtendedProperties", ExtendedProperties, u"ExtendedProperty").Field(u"Space", Space)
        .Field(u"FullName", FullName()).Field(u"PrimaryKey", PrimaryKey())
        .Done();
}

} // namespace Tessary::Sql::Schema
