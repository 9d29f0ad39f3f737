#include "sql-access/Schema/DatabaseSchema.h"

#include "sql-access/Schema/RecordText.h"

namespace Tessary::Sql::Schema {

QString DatabaseSchema::ToString() const
{
    return RecordText(u"DatabaseSchema")
        .Field(u"Server", Server).Field(u"Database", Database).Field(u"Properties", Properties)
        .List(u"Schemas", Schemas, u"SchemaInfo").List(u"Tables", Tables, u"TableInfo")
        .List(u"Views", Views, u"ViewInfo").List(u"Routines", Routines, u"RoutineInfo")
        .List(u"Triggers", Triggers, u"TriggerInfo").List(u"UserTypes", UserTypes, u"UserTypeInfo")
        .List(u"Sequences", Sequences, u"SequenceInfo").List(u"Synonyms", Synonyms, u"SynonymInfo")
        .List(u"Principals", Principals, u"PrincipalInfo").List(u"Permissions", Permissions, u"PermissionInfo")
        .List(u"Dependencies", Dependencies, u"DependencyInfo").Field(u"ServerInfo", ServerInfo)
        .Done();
}

} // namespace Tessary::Sql::Schema
