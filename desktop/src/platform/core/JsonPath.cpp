#include "platform/core/JsonPath.h"

namespace Tessary::Platform::Core::JsonPath {

QString Member(const QString& parent, const QString& name)
{
    bool plain = !name.isEmpty();
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            plain = false;
    if (plain)
        return parent + QLatin1Char('.') + name;
    return parent + QStringLiteral("['") + name + QStringLiteral("']");
}

QString Index(const QString& parent, qsizetype index)
{
    return parent + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

} // namespace Tessary::Platform::Core::JsonPath
