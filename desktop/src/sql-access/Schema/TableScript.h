#pragma once

#include <QString>
#include <QStringView>

namespace Tessary::Sql::Schema {

class TableScript {
public:
    // The identifier in square brackets with every "]" doubled; "[" is left alone.
    static QString Quote(QStringView name);
};

} // namespace Tessary::Sql::Schema
