#include "sql-access/Schema/SqlTypeNames.h"

namespace Tessary::Sql::Schema {

namespace {

bool IsOneOf(QStringView name, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* candidate : names)
        if (name == QStringView(candidate))
            return true;
    return false;
}

QString WithArgument(QStringView name, const QString& argument)
{
    return name.toString() + QLatin1Char('(') + argument + QLatin1Char(')');
}

} // namespace

QString SqlTypeNames::Format(QStringView name, QStringView schema, bool isUserDefined, qint16 maxLength,
                             quint8 precision, quint8 scale)
{
    if (isUserDefined)
        return schema.toString() + QLatin1Char('.') + name.toString();
    if (IsOneOf(name, {u"nvarchar", u"nchar"}))
        return WithArgument(name, maxLength == -1 ? QStringLiteral("max") : QString::number(maxLength / 2));
    if (IsOneOf(name, {u"varchar", u"char", u"varbinary", u"binary"}))
        return WithArgument(name, maxLength == -1 ? QStringLiteral("max") : QString::number(maxLength));
    if (IsOneOf(name, {u"decimal", u"numeric"}))
        return WithArgument(name, QString::number(precision) + QLatin1Char(',') + QString::number(scale));
    if (IsOneOf(name, {u"datetime2", u"time", u"datetimeoffset"}))
        return WithArgument(name, QString::number(scale));
    return name.toString();
}

} // namespace Tessary::Sql::Schema
