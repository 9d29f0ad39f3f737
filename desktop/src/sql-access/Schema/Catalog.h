#pragma once

#include "sql-access/Schema/CatalogRows.h"
#include "sql-access/Schema/DatabaseSchema.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <utility>

namespace Tessary::Sql::Schema {

// The extended-property key: class (0 database, 1 object or column, 2 parameter, 3 schema,
// 4 principal, 6 type), major id, minor id.
struct ExtendedPropertyKey {
    quint8 Class = 0;
    qint32 Major = 0;
    qint32 Minor = 0;
    friend bool operator==(const ExtendedPropertyKey&, const ExtendedPropertyKey&) = default;
};

inline size_t qHash(const ExtendedPropertyKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.Class, key.Major, key.Minor);
}

// Every row of one catalog read, grouped under the object it belongs to, in arrival order. Made for
// one read and dropped after Build, which turns the rows into the model.
class Catalog {
public:
    template <class K, class V>
    static QList<V>& Rows(QHash<K, QList<V>>& map, const K& key) { return map[key]; }

    void AddColumn(qint32 objectId, qint32 columnId, ColumnRow row);
    void AddIndex(qint32 objectId, qint32 indexId, IndexRow row);
    void AddIndexColumn(qint32 objectId, qint32 indexId, IndexColumn column);
    void AddForeignKey(qint32 constraintId, qint32 parentId, ForeignKeyRow row);
    void AddForeignKeyColumn(qint32 constraintId, QString column, QString referencedColumn);
    void AddEdgeConnection(qint32 parentId, qint32 constraintId, EdgeConstraintRow row, EdgeConnection connection);
    void AddModuleColumn(qint32 objectId, qint32 columnId, ColumnRow row);
    void AddParameter(qint32 objectId, qint32 parameterId, ParameterRow row);
    // "MS_Description" becomes the key's description, "microsoft_database_tools_support" is
    // dropped, any other name is appended to the key's properties.
    void AddExtendedProperty(quint8 cls, qint32 majorId, qint32 minorId, QString name, QString value);

    // Fails when set 0 gave no database row.
    DatabaseSchema Build(const QString& serverName);

    std::optional<DatabaseRow> Database;
    QHash<qint32, TableSpace> Space;
    QList<DatabaseFile> Files;
    QList<SchemaRow> Schemas;
    QHash<qint32, TableRow> Tables;
    QList<qint32> TableOrder;
    QHash<qint32, QList<CheckConstraintInfo>> CheckConstraints;
    QHash<qint32, ModuleRow> Modules;
    QList<qint32> ModuleOrder;
    QList<std::pair<qint32, TriggerRow>> Triggers;
    QList<std::pair<qint32, UserTypeRow>> UserTypes;
    QList<std::pair<qint32, SequenceRow>> Sequences;
    QList<std::pair<qint32, SynonymRow>> Synonyms;
    QList<std::pair<qint32, PrincipalRow>> Principals;
    QList<std::pair<QString, QString>> RoleMembers; // (role, member)
    QList<PermissionInfo> Permissions;
    QList<DependencyInfo> Dependencies;

private:
    using IndexKey = std::pair<qint32, qint32>;

    TableInfo BuildTable(qint32 id, const TableRow& row);
    ViewInfo BuildView(qint32 id, const ModuleRow& row);
    RoutineInfo BuildRoutine(qint32 id, const ModuleRow& row);
    QList<ColumnInfo> ModuleColumns(qint32 id);
    std::optional<QString> Description(quint8 cls, qint32 majorId, qint32 minorId) const;
    QList<ExtendedProperty> Properties(quint8 cls, qint32 majorId, qint32 minorId);

    QHash<qint32, QList<std::pair<qint32, ColumnRow>>> m_columns;
    QHash<qint32, QList<std::pair<qint32, IndexRow>>> m_indexes;
    QHash<IndexKey, QList<IndexColumn>> m_indexColumns;
    QHash<qint32, QList<std::pair<qint32, ForeignKeyRow>>> m_foreignKeys;
    QHash<qint32, QList<std::pair<QString, QString>>> m_foreignKeyColumns;
    QHash<qint32, QList<std::pair<qint32, EdgeConstraintRow>>> m_edgeConstraints;
    QHash<qint32, QList<EdgeConnection>> m_edgeClauses;
    QHash<qint32, QList<std::pair<qint32, ColumnRow>>> m_moduleColumns;
    QHash<qint32, QList<std::pair<qint32, ParameterRow>>> m_parameters;
    QHash<ExtendedPropertyKey, QString> m_descriptions;
    QHash<ExtendedPropertyKey, QList<ExtendedProperty>> m_properties;
};

} // namespace Tessary::Sql::Schema
