#include "foundation/Diagnostics/TessaryPaths.h"

#include <QDir>

namespace Tessary::Core {

QString TessaryPaths::AppDataFolder()
{
    // The XDG base-directory rules ignore a relative XDG_DATA_HOME.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Tessary"));
}

} // namespace Tessary::Core
