// Text forms and derived names of the constraint records.
#include "sql-access/Schema/CheckConstraintInfo.h"
#include "sql-access/Schema/EdgeConstraintInfo.h"
#include "sql-access/Schema/ForeignKeyInfo.h"
#include "sql-access/Schema/RecordText.h"

namespace Tessary::Sql::Schema {

QString ForeignKeyInfo::ReferencedFullName() const
{
    return ReferencedSchema + QLatin1Char('.') + ReferencedTable;
}

QString ForeignKeyInfo::ToString() const
{
    return RecordText(u"ForeignKeyInfo")
        .Field(u"Name", Name).List(u"Columns", Columns, u"String").Field(u"ReferencedSchema", ReferencedSchema)
        .Field(u"ReferencedTable", ReferencedTable).List(u"ReferencedColumns", ReferencedColumns, u"String")
        .Field(u"OnDelete", OnDelete).Field(u"OnUpdate", OnUpdate).Field(u"IsDisabled", IsDisabled)
        .Field(u"IsNotTrusted", IsNotTrusted).Field(u"ReferencedFullName", ReferencedFullName())
        .Done();
}

QString CheckConstraintInfo::ToString() const
{
    return RecordText(u"CheckConstraintInfo")
        .Field(u"Name", Name).Field(u"Column", Column).Field(u"Definition", Definition)
        .Field(u"IsDisabled", IsDisabled).Done();
}

QString EdgeConnection::FromFullName() const
{
    return FromSchema + QLatin1Char('.') + FromTable;
}

QString EdgeConnection::ToFullName() const
{
    return ToSchema + QLatin1Char('.') + ToTable;
}

QString EdgeConnection::ToString() const
{
    return RecordText(u"EdgeConnection")
        .Field(u"FromSchema", FromSchema).Field(u"FromTable", FromTable).Field(u"ToSchema", ToSchema)
        .Field(u"ToTable", ToTable).Field(u"FromFullName", FromFullName()).Field(u"ToFullName", ToFullName())
        .Done();
}

QString EdgeConstraintInfo::ToString() const
{
    return RecordText(u"EdgeConstraintInfo")
        .Field(u"Name", Name).List(u"Connections", Connections, u"EdgeConnection").Field(u"OnDelete", OnDelete)
        .Field(u"IsDisabled", IsDisabled).Done();
}

} // namespace Tessary::Sql::Schema
