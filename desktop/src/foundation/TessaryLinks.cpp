#include "foundation/TessaryLinks.h"

#include <QUrl>

namespace Tessary::Core {

QString TessaryLinks::SupportMail(const std::optional<QString>& subject)
{
    const QString link = QStringLiteral("mailto:") + SupportAddress.toString();
    const QString trimmed = subject.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return link;
    // QUrl keeps exactly the unreserved A-Z a-z 0-9 - . _ ~ and writes every other UTF-8 byte as
    // "%" with two upper-case hexadecimal digits.
    return link + QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(trimmed));
}

} // namespace Tessary::Core
