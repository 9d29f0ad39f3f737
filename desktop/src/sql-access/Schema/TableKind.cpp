#include "sql-access/Schema/TableKind.h"

namespace Tessary::Sql::Schema {

QString ToString(TableKind kind)
{
    switch (kind) {
    case TableKind::Table: return QStringLiteral("Table");
    case TableKind::Node: return QStringLiteral("Node");
    case TableKind::Edge: return QStringLiteral("Edge");
    case TableKind::External: return QStringLiteral("External");
    case TableKind::FileTable: return QStringLiteral("FileTable");
    }
    return QString::number(qint32(kind));
}

} // namespace Tessary::Sql::Schema
