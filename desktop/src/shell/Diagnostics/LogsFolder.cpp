#include "shell/Diagnostics/LogsFolder.h"

#include "foundation/Diagnostics/TessaryPaths.h"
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
    QDir().mkpath(folder);
    Launcher::Open(QUrl::fromLocalFile(folder));
}

} // namespace Tessary::Desktop::Diagnostics
