#include "sql-access/Schema/Catalog.h"

#include "platform/core/Exceptions.h"

#include <QSet>

namespace Tessary::Sql::Schema {

void Catalog::AddColumn(qint32 objectId, qint32 columnId, ColumnRow row)
{
    Rows(m_columns, objectId).append({columnId, std::move(row)});
}

void Catalog::AddIndex(qint32 objectId, qint32 indexId, IndexRow row)
{
    Rows(m_indexes, objectId).append({indexId, std::move(row)});
}

void Catalog::AddIndexColumn(qint32 objectId, qint32 indexId, IndexColumn column)
{
    Rows(m_indexColumns, IndexKey{objectId, indexId}).append(std::move(column));
}

void Catalog::AddForeignKey(qint32 constraintId, qint32 parentId, ForeignKeyRow row)
{
    Rows(m_foreignKeys, parentId).append({constraintId, std::move(row)});
}

void Catalog::AddForeignKeyColumn(qint32 constraintId, QString column, QString referencedColumn)
{
    Rows(m_foreignKeyColumns, constraintId).append({std::move(column), std::move(referencedColumn)});
}

void Catalog::AddEdgeConnection(qint32 parentId, qint32 constraintId, EdgeConstraintRow row, EdgeConnection connection)
{
    // A constraint with several clauses arrives as one row per clause; its own columns are taken
    // from the first.
    QList<EdgeConnection>& clauses = Rows(m_edgeClauses, constraintId);
    if (clauses.isEmpty())
        Rows(m_edgeConstraints, parentId).append({constraintId, std::move(row)});
    clauses.append(std::move(connection));
}

void Catalog::AddModuleColumn(qint32 objectId, qint32 columnId, ColumnRow row)
{
    Rows(m_moduleColumns, objectId).append({columnId, std::move(row)});
}

void Catalog::AddParameter(qint32 objectId, qint32 parameterId, ParameterRow row)
{
    Rows(m_parameters, objectId).append({parameterId, std::move(row)});
}

void Catalog::AddExtendedProperty(quint8 cls, qint32 majorId, qint32 minorId, QString name, QString value)
{
    const ExtendedPropertyKey key{cls, majorId, minorId};
    if (name == u"MS_Description")
        m_descriptions.insert(key, std::move(value));
    else if (name != u"microsoft_database_tools_support")
        Rows(m_properties, key).append(ExtendedProperty{std::move(name), std::move(value)});
}

std::optional<QString> Catalog::Description(quint8 cls, qint32 majorId, qint32 minorId) const
{
    const auto found = m_descriptions.constFind(ExtendedPropertyKey{cls, majorId, minorId});
    if (found == m_descriptions.constEnd())
        return std::nullopt;
    return *found;
}

QList<ExtendedProperty> Catalog::Properties(quint8 cls, qint32 majorId, qint32 minorId)
{
    return Rows(m_properties, ExtendedPropertyKey{cls, majorId, minorId});
}

DatabaseSchema Catalog::Build(const QString& serverName)
{
    if (!Database)
        throw Platform::Core::InvalidOperationException(QStringLiteral("The catalog query did not return the database."));

    DatabaseSchema schema;
    schema.Server = serverName;
    schema.Database = Database->Name;
    schema.Properties = DatabaseProperties{
        .Collation = Database->Collation,
        .CompatibilityLevel = Database->CompatibilityLevel,
        .RecoveryModel = Database->RecoveryModel,
        .Created = Database->Created,
        .Edition = Database->Edition,
        .ServiceObjective = Database->ServiceObjective,
        .Description = Description(0, 0, 0),
        .Files = Files,
        .ExtendedProperties = Properties(0, 0, 0),
        .Options = Database->Options,
    };

    for (const SchemaRow& row : std::as_const(Schemas))
        schema.Schemas.append(SchemaInfo{row.Name, row.Owner, Description(3, row.Id, 0), Properties(3, row.Id, 0)});

    for (const qint32 id : std::as_const(TableOrder))
        schema.Tables.append(BuildTable(id, Tables.value(id)));

    for (const qint32 id : std::as_const(ModuleOrder)) {
        const ModuleRow row = Modules.value(id);
        if (row.Kind == u"VIEW")
            schema.Views.append(BuildView(id, row));
        else
            schema.Routines.append(BuildRoutine(id, row));
    }

    for (const auto& [id, row] : std::as_const(Triggers)) {
        QList<QString> events;
        if (row.Events)
            events = row.Events->split(QLatin1Char(','), Qt::KeepEmptyParts);
        schema.Triggers.append(TriggerInfo{row.Schema, row.Name, row.Parent, events, row.IsInsteadOf, row.IsDisabled,
                                           row.Created, row.Modified, row.Definition, Description(1, id, 0)});
    }

    for (const auto& [id, row] : std::as_const(UserTypes)) {
        const QList<ColumnInfo> columns = row.TableObjectId ? ModuleColumns(*row.TableObjectId) : QList<ColumnInfo>();
        schema.UserTypes.append(UserTypeInfo{row.Schema, row.Name, row.IsTableType, row.BaseType, row.Nullable,
                                             columns, Description(6, id, 0)});
    }

    for (const auto& [id, row] : std::as_const(Sequences))
        schema.Sequences.append(SequenceInfo{row.Schema, row.Name, row.Type, row.Start, row.Increment, row.Minimum,
                                             row.Maximum, row.IsCycling, row.Cache, Description(1, id, 0)});
    for (const auto& [id, row] : std::as_const(Synonyms))
        schema.Synonyms.append(SynonymInfo{row.Schema, row.Name, row.Target, Description(1, id, 0)});

    // Grouped once by name, in the memberships' own order, so that a database with thousands of
    // principals and memberships does not compare every pair.
    QHash<QString, QList<QString>> rolesOf, membersOf;
    for (const auto& [role, member] : std::as_const(RoleMembers)) {
        rolesOf[member].append(role);
        membersOf[role].append(member);
    }
    for (const auto& [id, row] : std::as_const(Principals))
        schema.Principals.append(PrincipalInfo{row.Name, row.Type, row.DefaultSchema, row.AuthenticationType,
                                               row.Created, rolesOf.value(row.Name), membersOf.value(row.Name),
                                               Description(4, id, 0), row.Login});

    schema.Permissions = Permissions;

    // Only references from objects this read built are kept: the others point from constraints or
    // from objects the tools marker hid.
    QSet<QString> known;
    for (const TableInfo& table : std::as_const(schema.Tables))
        known.insert(table.FullName());
    for (const ViewInfo& view : std::as_const(schema.Views))
        known.insert(view.FullName());
    for (const RoutineInfo& routine : std::as_const(schema.Routines))
        known.insert(routine.FullName());
    for (const TriggerInfo& trigger : std::as_const(schema.Triggers))
        known.insert(trigger.FullName());
    for (const DependencyInfo& dependency : std::as_const(Dependencies))
        if (known.contains(dependency.Referencing))
            schema.Dependencies.append(dependency);

    return schema;
}

} // namespace Tessary::Sql::Schema
