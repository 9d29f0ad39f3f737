#include "platform/identity/SystemBrowser.h"

#include "platform/identity/IdentityExceptions.h"

#include <QProcess>
#include <QStandardPaths>

namespace Tessary::Platform::Identity {

QStringList SystemBrowser::OpenerCommand()
{
#if defined(Q_OS_MACOS)
    return {QStringLiteral("open")};
#else
    return {QStringLiteral("xdg-open")};
#endif
}

void SystemBrowser::Open(const QUrl& address)
{
    QStringList command = OpenerCommand();
    const QString program = QStandardPaths::findExecutable(command.takeFirst());
    if (program.isEmpty())
        throw AuthenticationFailedException(
            QStringLiteral("The browser could not be opened for the sign-in: no program opens web addresses here."));
    command.append(address.toString(QUrl::FullyEncoded));
    if (!QProcess::startDetached(program, command))
        throw AuthenticationFailedException(QStringLiteral("The browser could not be opened for the sign-in."));
}

} // namespace Tessary::Platform::Identity
