#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace Tessary::Sql::Schema {

class SqlTypeNames {
public:
    // The T-SQL type text of a column, parameter or type: "schema.name" for a user-defined type,
    // else the name with its length (bytes from the catalog, halved for nchar and nvarchar; -1 is
    // max), precision and scale, or precision alone, where the type takes them.
    static QString Format(QStringView name, QStringView schema, bool isUserDefined, qint16 maxLength,
                          quint8 precision, quint8 scale);
};

} // namespace Tessary::Sql::Schema
