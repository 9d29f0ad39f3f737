// Derived members and text forms of schemas, types, sequences, synonyms and security records.
#include "sql-access/Schema/DependencyInfo.h"
#include "sql-access/Schema/PermissionInfo.h"
#include "sql-access/Schema/PrincipalInfo.h"
#include "sql-access/Schema/RecordText.h"
#include "sql-access/Schema/SchemaInfo.h"
#include "sql-access/Schema/SequenceInfo.h"
#include "sql-access/Schema/SynonymInfo.h"
#include "sql-access/Schema/UserTypeInfo.h"

#include <QStringList>

namespace Tessary::Sql::Schema {

QString SchemaInfo::ToString() const
{
    return RecordText(u"SchemaInfo")
        .Field(u"Name", Name).Field(u"Owner", Owner).Field(u"Description", Description)
        .List(u"ExtendedProperties", ExtendedProperties, u"ExtendedProperty").Done();
}

QString UserTypeInfo::FullName() const
{
    return Schema + QLatin1Char('.') + Name;
}

QString UserTypeInfo::ToString() const
{
    return RecordText(u"UserTypeInfo")
        .Field(u"Schema", Schema).Field(u"Name", Name).Field(u"IsTableType", IsTableType)
        .Field(u"BaseType", BaseType).Field(u"Nullable", Nullable).List(u"Columns", Columns, u"ColumnInfo")
        .Field(u"Description", Description).Field(u"FullName", FullName()).Done();
}

QString SequenceInfo::FullName() const
{
    return Schema + QLatin1Char('.') + Name;
}

QString SequenceInfo::ToString() const
{
    return RecordText(u"SequenceInfo")
        .Field(u"Schema", Schema).Field(u"Name", Name).Field(u"Type", Type).Field(u"Start", Start)
        .Field(u"Increment", Increment).Field(u"Minimum", Minimum).Field(u"Maximum", Maximum)
        .Field(u"IsCycling", IsCycling).Field(u"Cache", Cache).Field(u"Description", Description)
        .Field(u"FullName", FullName()).Done();
}

QString SynonymInfo::FullName() const
{
    return Schema + QLatin1Char('.') + Name;
}

QString SynonymInfo::ToString() const
{
    return RecordText(u"SynonymInfo")
        .Field(u"Schema", Schema).Field(u"Name", Name).Field(u"Target", Target)
        .Field(u"Description", Description).Field(u"FullName", FullName()).Done();
}

bool PrincipalInfo::IsRole() const
{
    return Type.endsWith(QLatin1String("_ROLE"), Qt::CaseSensitive);
}

QString PrincipalInfo::ToString() const
{
    return RecordText(u"PrincipalInfo")
        .Field(u"Name", Name).Field(u"Type", Type).Field(u"DefaultSchema", DefaultSchema)
        .Field(u"AuthenticationType", AuthenticationType).Field(u"Created", Created)
        .List(u"MemberOf", MemberOf, u"String").List(u"Members", Members, u"String")
        .Field(u"Description", Description).Field(u"Login", Login).Field(u"IsRole", IsRole()).Done();
}

QString PermissionInfo::ToString() const
{
    return RecordText(u"PermissionInfo")
        .Field(u"Grantee", Grantee).Field(u"Permission", Permission).Field(u"State", State)
        .Field(u"Class", Class).Field(u"Target", Target).Field(u"Column", Column).Done();
}

QString DependencyInfo::ReferencedFullName() const
{
    QStringList parts;
    for (const auto* part : {&ReferencedServer, &ReferencedDatabase, &ReferencedSchema})
        if (part->has_value())
            parts.append(**part);
    parts.append(ReferencedName);
    return parts.join(QLatin1Char('.'));
}

QString DependencyInfo::ToString() const
{
    return RecordText(u"DependencyInfo")
        .Field(u"Referencing", Referencing).Field(u"ReferencedServer", ReferencedServer)
        .Field(u"ReferencedDatabase", ReferencedDatabase).Field(u"ReferencedSchema", ReferencedSchema)
        .Field(u"ReferencedName", ReferencedName).Field(u"ReferencedType", ReferencedType)
        .Field(u"ReferencedFullName", ReferencedFullName()).Field(u"IsExternal", IsExternal()).Done();
}

} // namespace Tessary::Sql::Schema
