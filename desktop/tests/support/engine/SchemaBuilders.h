#pragma once

#include "sql-access/Schema/DatabaseSchema.h"

#include <QStringList>

// Small tables for pairing and merge tests: columns as "Name type" texts, indexes by kind.
namespace Tessary::Rowsmith::Testing {

inline Sql::Schema::ColumnInfo Column(const QString& name, const QString& type, bool nullable = true)
{
    Sql::Schema::ColumnInfo c;
    c.Name = name;
    c.Type = type;
    c.BaseType = type;
    c.Nullable = nullable;
    return c;
}

inline Sql::Schema::IndexInfo Index(const QString& name, const QStringList& columns, bool primary = false,
                                    bool constraint = false, bool unique = true)
{
    Sql::Schema::IndexInfo index;
    index.Name = name;
    index.Type = QStringLiteral("NONCLUSTERED");
    index.IsUnique = unique;
    index.IsPrimaryKey = primary;
    index.IsUniqueConstraint = constraint;
    for (const QString& c : columns)
        index.Columns.append({c, false, false});
    return index;
}

inline Sql::Schema::TableInfo Table(const QString& schema, const QString& name, QList<Sql::Schema::ColumnInfo> columns,
                                    QList<Sql::Schema::IndexInfo> indexes = {})
{
    Sql::Schema::TableInfo t;
    t.Schema = schema;
    t.Name = name;
    t.Columns = std::move(columns);
    t.Indexes = std::move(indexes);
    return t;
}

// dbo.<name> (Id int primary key, Title nvarchar(50)).
inline Sql::Schema::TableInfo Keyed(const QString& name)
{
    return Table(QStringLiteral("dbo"), name,
                 {Column(QStringLiteral("Id"), QStringLiteral("int"), false), Column(QStringLiteral("Title"), QStringLiteral("nvarchar(50)"))},
                 {Index(QStringLiteral("PK_") + name, {QStringLiteral("Id")}, true)});
}

inline Sql::Schema::DatabaseSchema Database(const QString& name, QList<Sql::Schema::TableInfo> tables)
{
    Sql::Schema::DatabaseSchema schema;
    schema.Database = name;
    schema.Tables = std::move(tables);
    return schema;
}

} // namespace Tessary::Rowsmith::Testing
