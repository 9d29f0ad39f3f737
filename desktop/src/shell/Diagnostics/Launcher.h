#pragma once

#include <QUrl>
#include <functional>

namespace Tessary::Desktop::Diagnostics {

// Opens addresses and folders with the desktop's own programs (browser, mail, file manager).
// Tests replace the opener so nothing is launched.
class Launcher {
public:
    using Opener = std::function<bool(const QUrl&)>;

    static bool Open(const QUrl& url);
    // None restores the desktop's opener.
    static void UseOpener(Opener opener);
};

} // namespace Tessary::Desktop::Diagnostics
