#include "shell/Diagnostics/AppVersion.h"

#include <QCoreApplication>
#include <QStringList>

namespace Tessary::Desktop::Diagnostics {

std::optional<QString> AppVersion::ThreePart()
{
    const QStringList parts = QCoreApplication::applicationVersion().trimmed().split(u'.');
    QStringList numbers;
    for (const QString& part : parts) {
        bool ok = false;
        const uint number = part.toUInt(&ok);
        if (!ok)
            break;
        numbers << QString::number(number);
        if (numbers.size() == 3)
            break;
    }
    if (numbers.isEmpty())
        return std::nullopt;
    while (numbers.size() < 3)
        numbers << QStringLiteral("0");
    return numbers.join(u'.');
}

} // namespace Tessary::Desktop::Diagnostics
