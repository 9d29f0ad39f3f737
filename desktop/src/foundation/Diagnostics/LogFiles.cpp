#include "foundation/Diagnostics/LogFiles.h"

#include "platform/core/Exceptions.h"
#include "platform/core/OrdinalText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Tessary::Core::Diagnostics::LogFiles {

using Platform::Core::IOException;
using Platform::Core::UnauthorizedAccessException;

namespace {

QString Invariant(const QDateTime& time, const char* format)
{
    return QLocale::c().toString(time, QString::fromLatin1(format));
}

[[noreturn]] void ThrowFor(int error, const QString& message)
{
    const QString text = message + QStringLiteral(" (%1).").arg(QString::fromLocal8Bit(std::strerror(error)));
    if (error == EACCES || error == EPERM || error == EROFS)
        throw UnauthorizedAccessException(text);
    throw IOException(text);
}

} // namespace

QString FileStamp(const QDateTime& local)
{
    return Invariant(local, "yyyyMMdd-HHmmss-zzz");
}

QString OffsetText(int offsetSeconds)
{
    const QChar sign = offsetSeconds < 0 ? u'-' : u'+';
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("%1%2:%3").arg(sign).arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10,
                                                                                              QLatin1Char('0'));
}

QString LocalWithOffset(const QDateTime& local)
{
    return Invariant(local, "yyyy-MM-dd HH:mm:ss") + u' ' + OffsetText(local.offsetFromUtc());
}

QString UtcStamp(const QDateTime& time)
{
    return Invariant(time.toUTC(), "yyyy-MM-dd HH:mm:ss.zzz");
}

std::optional<QString> ExecutableName(const QString& linkTarget)
{
    QString name = QFileInfo(linkTarget).fileName();
    const QString deleted = QStringLiteral(" (deleted)");
    if (name.endsWith(deleted))
        name.chop(deleted.size());
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

void Prune(const QString& folder, const QString& prefix, int keep)
{
    struct Candidate {
        QString name;
        QByteArray native;
        struct timespec written;
    };
    const QByteArray nativeFolder = QFile::encodeName(folder);
    DIR* dir = ::opendir(nativeFolder.constData());
    if (!dir)
        ThrowFor(errno, QStringLiteral("Could not list the folder '%1'").arg(folder));
    std::vector<Candidate> files;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.size() < prefix.size() + 4 || !name.startsWith(prefix) || !name.endsWith(QStringLiteral(".log")))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.push_back(Candidate{name, QByteArray(entry->d_name), st.st_mtim});
    }
    ::closedir(dir);

    std::sort(files.begin(), files.end(), [](const Candidate& a, const Candidate& b) {
        if (a.written.tv_sec != b.written.tv_sec)
            return a.written.tv_sec > b.written.tv_sec;
        if (a.written.tv_nsec != b.written.tv_nsec)
            return a.written.tv_nsec > b.written.tv_nsec;
        return Platform::Core::OrdinalText::Compare(a.name, b.name) > 0;
    });
    const std::size_t skip = static_cast<std::size_t>(std::max(keep, 0));
    for (std::size_t i = skip; i < files.size(); ++i)
        ::unlink((nativeFolder + '/' + files[i].native).constData()); // one that stays is no failure
}

} // namespace Tessary::Core::Diagnostics::LogFiles
