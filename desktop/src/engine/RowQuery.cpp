#include "engine/RowQuery.h"

#include "engine/DataTypes.h"
#include "engine/RowFilter.h"
#include "sql-access/Schema/TableScript.h"

#include <QStringList>

namespace Tessary::Rowsmith {

using Sql::Schema::TableScript;

QString RowQuery::Select(const TablePair& pair, bool target, const std::optional<QString>& where)
{
    RowFilter::Check(pair.Source.FullName(), where);
    QStringList select, order;
    for (const ColumnPair& c : pair.Columns)
        select.append(Expression(target ? c.Target.Name : c.Source.Name, target ? c.TargetType() : c.Type()));
    for (const ColumnPair& c : pair.Key)
        order.append(Order(target ? c.Target.Name : c.Source.Name, target ? c.TargetType() : c.Type()));
    QString filter;
    if (where && !where->trimmed().isEmpty())
        filter = QStringLiteral(" WHERE (") + *where + u')';
    return QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           Name(target ? pair.Target : pair.Source) + filter + QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
}

QString RowQuery::Name(const Sql::Schema::TableInfo& table)
{
    return TableScript::Quote(table.Schema) + u'.' + TableScript::Quote(table.Name);
}

QString RowQuery::Expression(const QString& name, const QString& type)
{
    const QString quoted = TableScript::Quote(name);
    if (DataTypes::IsIn(DataTypes::ClrTypes, type))
        return QStringLiteral("CAST(") + quoted + QStringLiteral(" AS varbinary(max)) AS ") + quoted;
    return quoted;
}

QString RowQuery::Order(const QString& name, const QString& type)
{
    const QString quoted = TableScript::Quote(name);
    if (DataTypes::Family(type) != QStringLiteral("text"))
        return quoted;
    if (DataTypes::IsIn(DataTypes::UnicodeTypes, type))
        return quoted + QStringLiteral(" COLLATE Latin1_General_100_BIN2");
    return QStringLiteral("CAST(") + quoted + QStringLiteral(" AS nvarchar(4000)) COLLATE Latin1_General_100_BIN2");
}

} // namespace Tessary::Rowsmith
