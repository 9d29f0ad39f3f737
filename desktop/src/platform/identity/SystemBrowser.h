#pragma once

#include <QStringList>
#include <QUrl>

#include <functional>

namespace Tessary::Platform::Identity {

// Opens an address in whatever way a sign-in wants; throws when it cannot.
using BrowserLauncher = std::function<void(const QUrl&)>;

// The desktop's own browser: the opener program started directly with the address as its one
// argument (no shell sees the address).
class SystemBrowser {
public:
    // "xdg-open" on Linux; tests put a program of that name first on PATH.
    static QStringList OpenerCommand();
    // AuthenticationFailedException when the opener cannot be started.
    static void Open(const QUrl& address);
};

} // namespace Tessary::Platform::Identity
