#include "shell/Diagnostics/Launcher.h"

#include <QDesktopServices>

namespace Tessary::Desktop::Diagnostics {
namespace {

Launcher::Opener& CurrentOpener()
{
    static Launcher::Opener opener;
    return opener;
}

} // namespace

bool Launcher::Open(const QUrl& url)
{
    if (CurrentOpener())
        return CurrentOpener()(url);
    return QDesktopServices::openUrl(url);
}

void Launcher::UseOpener(Opener opener)
{
    CurrentOpener() = std::move(opener);
}

} // namespace Tessary::Desktop::Diagnostics
