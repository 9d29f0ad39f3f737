#include "sql-access/Schema/TableScript.h"

namespace Tessary::Sql::Schema {

QString TableScript::Quote(QStringView name)
{
    QString quoted;
    quoted.reserve(name.size() + 2);
    quoted += QLatin1Char('[');
    for (const QChar c : name) {
        quoted += c;
        if (c == QLatin1Char(']'))
            quoted += c;
    }
    quoted += QLatin1Char(']');
    return quoted;
}

} // namespace Tessary::Sql::Schema
