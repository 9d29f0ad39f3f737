// Derived members and text forms of views, routines, parameters and triggers.
#include "sql-access/Schema/RecordText.h"
#include "sql-access/Schema/RoutineInfo.h"
#include "sql-access/Schema/TriggerInfo.h"
#include "sql-access/Schema/ViewInfo.h"

namespace Tessary::Sql::Schema {

QString ViewInfo::FullName() const
{
    return Schema + QLatin1Char('.') + Name;
}

QString ViewInfo::ToString() const
{
    return RecordText(u"ViewInfo")
        .Field(u"Schema", Schema).Field(u"Name", Name).Field(u"Description", Description)
        .Field(u"Created", Created).Field(u"Modified", Modified).Field(u"Definition", Definition)
        .Field(u"IsSchemaBound", IsSchemaBound).Field(u"UsesAnsiNulls", UsesAnsiNulls)
        .Field(u"UsesQuotedIdentifier", UsesQuotedIdentifier).List(u"Columns", Columns, u"ColumnInfo")
        .List(u"ExtendedProperties", ExtendedProperties, u"ExtendedProperty")
        .Field(u"FullName", FullName()).Field(u"IsEncrypted", IsEncrypted())
        .Done();
}

QString ParameterInfo::ToString() const
{
    return RecordText(u"ParameterInfo")
        .Field(u"Name", Name).Field(u"Type", Type).Field(u"IsOutput", IsOutput).Field(u"IsReadOnly", IsReadOnly)
        .Field(u"Description", Description).Done();
}

QString RoutineInfo::FullName() const
{
    return Schema + QLatin1Char('.') + Name;
}

bool RoutineInfo::IsProcedure() const
{
    return Kind.contains(QLatin1String("PROCEDURE"), Qt::CaseSensitive);
}

QString RoutineInfo::ToString() const
{
    return RecordText(u"RoutineInfo")
        .Field(u"Schema", Schema).Field(u"Name", Name).Field(u"Kind", Kind).Field(u"Description", Description)
        .Field(u"Created", Created).Field(u"Modified", Modified).Field(u"Definition", Definition)
        .Field(u"IsSchemaBound", IsSchemaBound).Field(u"UsesAnsiNulls", UsesAnsiNulls)
        .Field(u"UsesQuotedIdentifier", UsesQuotedIdentifier).Field(u"ExecuteAs", ExecuteAs)
        .Field(u"ReturnType", ReturnType).List(u"Parameters", Parameters, u"ParameterInfo")
        .List(u"Columns", Columns, u"ColumnInfo")
        .List(u"ExtendedProperties", ExtendedProperties, u"ExtendedProperty")
        .Field(u"FullName", FullName()).Field(u"IsProcedure", IsProcedure())
        .Done();
}

QString TriggerInfo::FullName() const
{
    return Schema ? *Schema + QLatin1Char('.') + Name : Name;
}

QString TriggerInfo::ToString() const
{
    return RecordText(u"TriggerInfo")
        .Field(u"Schema", Schema).Field(u"Name", Name).Field(u"Parent", Parent).List(u"Events", Events, u"String")
        .Field(u"IsInsteadOf", IsInsteadOf).Field(u"IsDisabled", IsDisabled).Field(u"Created", Created)
        .Field(u"Modified", Modified).Field(u"Definition", Definition).Field(u"Description", Description)
        .Field(u"FullName", FullName())
        .Done();
}

} // namespace Tessary::Sql::Schema
