#include "sql-access/Schema/ColumnInfo.h"

#include "sql-access/Schema/RecordText.h"

namespace Tessary::Sql::Schema {

QString ExtendedProperty::ToString() const
{
    return RecordText(u"ExtendedProperty").Field(u"Name", Name).Field(u"Value", Value).Done();
}

QString ColumnEncryption::ToString() const
{
    return RecordText(u"ColumnEncryption")
        .Field(u"KeyName", KeyName).Field(u"Type", Type).Field(u"Algorithm", Algorithm).Done();
}

QString ColumnInfo::ToString() const
{
    return RecordText(u"ColumnInfo")
        .Field(u"Name", Name).Field(u"Type", Type).Field(u"Nullable", Nullable).Field(u"IsIdentity", IsIdentity)
        .Field(u"IdentitySeed", IdentitySeed).Field(u"IdentityIncrement", IdentityIncrement)
        .Field(u"Computed", Computed).Field(u"IsPersisted", IsPersisted).Field(u"DefaultName", DefaultName)
        .Field(u"Default", Default).Field(u"Collation", Collation).Field(u"IsRowGuid", IsRowGuid)
        .Field(u"IsSparse", IsSparse).Field(u"Description", Description)
        .List(u"ExtendedProperties", ExtendedProperties, u"ExtendedProperty")
        .Field(u"MaskingFunction", MaskingFunction).Field(u"Encryption", Encryption)
        .Field(u"BaseType", BaseType).Field(u"GeneratedAlways", GeneratedAlways)
        .Done();
}

} // namespace Tessary::Sql::Schema
