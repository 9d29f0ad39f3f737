#pragma once

#include <QString>
#include <QtGlobal>

namespace Tessary::Sql::Schema {

enum class TableKind : qint32 {
    Table = 0,
    Node = 1,
    Edge = 2,
    External = 3,
    FileTable = 4,
};

// The member's name ("Table", "Node", ...).
QString ToString(TableKind kind);

} // namespace Tessary::Sql::Schema
