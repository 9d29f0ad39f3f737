#pragma once

#include "sql-access/Schema/DatabaseProperties.h"
#include "sql-access/Schema/DependencyInfo.h"
#include "sql-access/Schema/PermissionInfo.h"
#include "sql-access/Schema/PrincipalInfo.h"
#include "sql-access/Schema/RoutineInfo.h"
#include "sql-access/Schema/SchemaInfo.h"
#include "sql-access/Schema/SequenceInfo.h"
#include "sql-access/Schema/ServerInfo.h"
#include "sql-access/Schema/SynonymInfo.h"
#include "sql-access/Schema/TableInfo.h"
#include "sql-access/Schema/TriggerInfo.h"
#include "sql-access/Schema/UserTypeInfo.h"
#include "sql-access/Schema/ViewInfo.h"

#include <QList>
#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

// Everything read from one database, in the order the catalog delivered it.
struct DatabaseSchema {
    QString Server{};   // the connection's data source
    QString Database{};
    DatabaseProperties Properties{};
    QList<SchemaInfo> Schemas{};
    QList<TableInfo> Tables{};
    QList<ViewInfo> Views{};
    QList<RoutineInfo> Routines{};
    QList<TriggerInfo> Triggers{};
    QList<UserTypeInfo> UserTypes{};
    QList<SequenceInfo> Sequences{};
    QList<SynonymInfo> Synonyms{};
    QList<PrincipalInfo> Principals{};
    QList<PermissionInfo> Permissions{};
    QList<DependencyInfo> Dependencies{};
    std::optional<Schema::ServerInfo> ServerInfo{}; // none when the server's properties could not be read

    friend bool operator==(const DatabaseSchema&, const DatabaseSchema&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
