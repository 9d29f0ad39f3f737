#include "shell/Diagnostics/LogsFolder.h"

#include "foundation/Diagnostics/TessaryPaths.h"
#include "platform/core/Exception.h"
#include "platform/core/PrivateFolder.h"
#include "shell/Diagnostics/Launcher.h"

#include <QDir>
#include <QUrl>
#include <QWidget>

namespace Tessary::Desktop::Diagnostics {

QString LogsFolder::Path()
{
    return QDir(Core::TessaryPaths::AppDataFolder()).filePath(QStringLiteral("logs"));
}

QCoro::Task<> LogsFolder::OpenAsync(QWidget* window)
{
    if (!window)
        co_return;
    const QString folder = Path();
    // The log writes into this folder later and keeps its mode, so it is made user-only here too.
    try {
        Platform::Core::PrivateFolder::Create(folder);
    } catch (const Platform::Core::Exception&) {
        // The file manager then says what is wrong with the path.
    }
    Launcher::Open(QUrl::fromLocalFile(folder));
}

} // namespace Tessary::Desktop::Diagnostics
