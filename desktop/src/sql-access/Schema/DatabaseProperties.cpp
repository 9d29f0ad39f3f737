#include "sql-access/Schema/DatabaseProperties.h"

#include "sql-access/Schema/RecordText.h"

namespace Tessary::Sql::Schema {

QString DatabaseOption::ToString() const
{
    return RecordText(u"DatabaseOption").Field(u"Name", Name).Field(u"Value", Value).Done();
}

QString DatabaseFile::ToString() const
{
    return RecordText(u"DatabaseFile")
        .Field(u"Name", Name).Field(u"Type", Type).Field(u"FileGroup", FileGroup).Field(u"SizeMb", SizeMb)
        .Field(u"MaxSizeMb", MaxSizeMb).Field(u"Growth", Growth).Field(u"GrowthIsPercent", GrowthIsPercent)
        .Done();
}

QString DatabaseProperties::ToString() const
{
    return RecordText(u"DatabaseProperties")
        .Field(u"Collation", Collation).Field(u"CompatibilityLevel", CompatibilityLevel)
        .Field(u"RecoveryModel", RecoveryModel).Field(u"Created", Created).Field(u"Edition", Edition)
        .Field(u"ServiceObjective", ServiceObjective).Field(u"Description", Description)
        .List(u"Files", Files, u"DatabaseFile")
        .List(u"ExtendedProperties", ExtendedProperties, u"ExtendedProperty")
        .List(u"Options", Options, u"DatabaseOption")
        .Done();
}

} // namespace Tessary::Sql::Schema
