#include "platform/core/PrivateFolder.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace Tessary::Platform::Core {

void PrivateFolder::Create(const QString& folder)
{
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    // Walk down from the root so each missing part is made with the narrow mode, not the umask's.
    QString path;
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        path += u'/' + part;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) == 0)
            continue;
        int error = errno;
        struct stat st {};
        if (error == EEXIST) {
            if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            error = ENOTDIR;
        }
        const QString text = QStringLiteral("Could not create the folder '%1' (%2).")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(error)));
        if (error == EACCES || error == EPERM || error == EROFS)
            throw UnauthorizedAccessException(text);
        throw IOException(text);
    }
}

} // namespace Tessary::Platform::Core
