#include "shell/Errors/ErrorText.h"

#include "foundation/Diagnostics/DiagnosticLog.h"
#include "shell/Errors/RequestFailedException.h"

#include <QStringList>

namespace Tessary::Desktop::Errors {
namespace {

using Core::Diagnostics::DiagnosticLog;

const QString ClientAddress = QStringLiteral("Client address:");

// An Azure failure's first line, or a sentence for the firewall refusal.
QString ShortAzure(const QString& message)
{
    QStringList lines = message.split(u'\n', Qt::KeepEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    if (!message.contains(QStringLiteral("ForbiddenByFirewall"), Qt::CaseSensitive))
        return lines.first();
    for (const QString& line : lines) {
        if (line.startsWith(ClientAddress, Qt::CaseSensitive)) {
            const QString address = line.mid(ClientAddress.size()).trimmed();
            return QStringLiteral("The vault's firewall blocks your address ") + address +
                   QStringLiteral(". Add it under the vault's Networking, or use an allowed network.");
        }
    }
    return QStringLiteral("The vault's firewall blocks your network. Add your address under the vault's "
                          "Networking, or use an allowed network.");
}

} // namespace

QString ErrorText::Short(const std::exception& failure)
{
    try {
        DiagnosticLog::Error(QStringLiteral("Screen"), QStringLiteral("What the screen shows"), failure);
    } catch (...) {
        // The log must never cost the user the message.
    }
    if (const auto* azure = dynamic_cast<const RequestFailedException*>(&failure))
        return ShortAzure(azure->Message());
    return Platform::Core::MessageOf(failure);
}

QString ErrorText::Short(const std::exception_ptr& failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return Short(e);
    } catch (...) {
        return QStringLiteral("Something went wrong.");
    }
}

} // namespace Tessary::Desktop::Errors
