#include "foundation/Secrets/SecureStoreUnavailableException.h"

namespace Tessary::Core {

QString SecureStoreUnavailableException::FixedMessage()
{
    return QStringLiteral(
        "Tessary keeps your sign-in in the system's secure store, and it cannot be reached. On Linux, install and "
        "unlock a keyring such as gnome-keyring (libsecret), or use your az login instead: turn on Use az login in "
        "Settings.");
}

SecureStoreUnavailableException::SecureStoreUnavailableException(std::exception_ptr inner)
    : Exception(FixedMessage(), std::move(inner))
{
}

} // namespace Tessary::Core
