// Catalog: building tables, views, routines and module columns from their grouped rows.
#include "sql-access/Schema/Catalog.h"

namespace Tessary::Sql::Schema {

TableInfo Catalog::BuildTable(qint32 id, const TableRow& row)
{
    QList<ColumnInfo> columns;
    for (const auto& [columnId, c] : std::as_const(Rows(m_columns, id))) {
        std::optional<ColumnEncryption> encryption;
        if (c.EncryptionKey)
            encryption = ColumnEncryption{*c.EncryptionKey, c.EncryptionType.value_or(QString()),
                                          c.EncryptionAlgorithm.value_or(QString())};
        columns.append(ColumnInfo{c.Name, c.Type, c.Nullable, c.IsIdentity, c.IdentitySeed, c.IdentityIncrement,
                                  c.Computed, c.IsPersisted, c.DefaultName, c.Default, c.Collation, c.IsRowGuid,
                                  c.IsSparse, Description(1, id, columnId), Properties(1, id, columnId),
                                  c.MaskingFunction, encryption, c.BaseType.value_or(c.Type), c.GeneratedAlways});
    }

    QList<IndexInfo> indexes;
    for (const auto& [indexId, i] : std::as_const(Rows(m_indexes, id)))
        indexes.append(IndexInfo{i.Name, i.Type, i.IsUnique, i.IsPrimaryKey, i.IsUniqueConstraint, i.IsDisabled,
                                 i.Filter, Rows(m_indexColumns, IndexKey{id, indexId})});

    QList<ForeignKeyInfo> foreignKeys;
    for (const auto& [constraintId, fk] : std::as_const(Rows(m_foreignKeys, id))) {
        QList<QString> from, to;
        for (const auto& [column, referenced] : std::as_const(Rows(m_foreignKeyColumns, constraintId))) {
            from.append(column);
            to.append(referenced);
        }
        foreignKeys.append(ForeignKeyInfo{fk.Name, from, fk.ReferencedSchema, fk.ReferencedTable, to, fk.OnDelete,
                                          fk.OnUpdate, fk.IsDisabled, fk.IsNotTrusted});
    }

    QList<EdgeConstraintInfo> edgeConstraints;
    for (const auto& [constraintId, ec] : std::as_const(Rows(m_edgeConstraints, id)))
        edgeConstraints.append(EdgeConstraintInfo{ec.Name, Rows(m_edgeClauses, constraintId), ec.OnDelete, ec.IsDisabled});

    TableInfo table{row.Schema, row.Name, row.Kind, Description(1, id, 0), row.Created, row.Modified, row.FileGroup,
                    row.IsMemoryOptimized, row.TemporalType, row.HistoryTable, row.External, columns, indexes,
                    foreignKeys, Rows(CheckConstraints, id), edgeConstraints, Properties(1, id, 0), std::nullopt};
    if (const auto space = Space.constFind(id); space != Space.constEnd())
        table.Space = *space;
    return table;
}

ViewInfo Catalog::BuildView(qint32 id, const ModuleRow& row)
{
    return ViewInfo{row.Schema, row.Name, Description(1, id, 0), row.Created, row.Modified, row.Definition,
                    row.IsSchemaBound, row.UsesAnsiNulls, row.UsesQuotedIdentifier, ModuleColumns(id),
                    Properties(1, id, 0)};
}

RoutineInfo Catalog::BuildRoutine(qint32 id, const ModuleRow& row)
{
    // Parameter 0 is a function's return value, not a parameter.
    std::optional<QString> returnType;
    QList<ParameterInfo> parameters;
    for (const auto& [parameterId, p] : std::as_const(Rows(m_parameters, id))) {
        if (parameterId == 0) {
            if (!returnType)
                returnType = p.Type;
        } else if (parameterId > 0) {
            parameters.append(ParameterInfo{p.Name, p.Type, p.IsOutput, p.IsReadOnly, Description(2, id, parameterId)});
        }
    }
    return RoutineInfo{row.Schema, row.Name, row.Kind, Description(1, id, 0), row.Created, row.Modified,
                       row.Definition, row.IsSchemaBound, row.UsesAnsiNulls, row.UsesQuotedIdentifier, row.ExecuteAs,
                       returnType, parameters, ModuleColumns(id), Properties(1, id, 0)};
}

QList<ColumnInfo> Catalog::ModuleColumns(qint32 id)
{
    QList<ColumnInfo> columns;
    for (const auto& [columnId, c] : std::as_const(Rows(m_moduleColumns, id))) {
        ColumnInfo column;
        column.Name = c.Name;
        column.Type = c.Type;
        column.Nullable = c.Nullable;
        column.IsIdentity = c.IsIdentity;
        column.Collation = c.Collation;
        column.Description = Description(1, id, columnId);
        column.ExtendedProperties = Properties(1, id, columnId);
        columns.append(column);
    }
    return columns;
}

} // namespace Tessary::Sql::Schema
