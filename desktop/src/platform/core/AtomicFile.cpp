#include "platform/core/AtomicFile.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tessary::Platform::Core {

namespace {

[[noreturn]] void ThrowFor(int error, const QString& what, const QString& path)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (error == EACCES || error == EPERM || error == EROFS)
        throw UnauthorizedAccessException(QStringLiteral("Access to the path '%1' is denied (%2 failed: %3).")
                                              .arg(path, what, reason));
    throw IOException(QStringLiteral("Could not write the file '%1' (%2 failed: %3).").arg(path, what, reason));
}

bool WriteFully(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Makes a completed rename survive a power cut; a folder that cannot be synced is no failure of the write.
void SyncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The file a chain of symbolic links ends at (which need not exist yet); the path itself when it
// is no link. Renaming over a link would replace the link and leave the file it names stale.
QString FinalTarget(const QString& path)
{
    QString current = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray name = QFile::encodeName(current);
        struct stat link {};
        if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
            return current;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t size = ::readlink(name.constData(), target.data(), static_cast<size_t>(target.size()));
        if (size < 0 || size >= target.size())
            ThrowFor(size < 0 ? errno : ENAMETOOLONG, QStringLiteral("following its link"), path);
        target.truncate(size);
        const QString next = QFile::decodeName(target);
        // A relative link is relative to the folder holding the link; ".." is left for the system
        // to resolve, since the folder may itself be reached through a link.
        current = QDir::isAbsolutePath(next) ? next : QFileInfo(current).path() + QLatin1Char('/') + next;
    }
    ThrowFor(ELOOP, QStringLiteral("following its link"), path);
}

bool IsTemporaryNameOf(const QString& entry, const QString& base)
{
    constexpr qsizetype Digits = 32;
    const qsizetype expected = base.size() + 1 + Digits + 4;
    if (entry.size() != expected || !entry.startsWith(base) || entry[base.size()] != QLatin1Char('.') ||
        !entry.endsWith(QLatin1String(".tmp")))
        return false;
    for (qsizetype i = base.size() + 1; i < base.size() + 1 + Digits; ++i) {
        const QChar c = entry[i];
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

void RemoveLeftoversBeside(const QString& path)
{
    const QFileInfo info(path);
    const QString base = info.fileName();
    if (base.isEmpty())
        return;
    const QDir folder = info.dir();
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        if (!IsTemporaryNameOf(entry, base))
            continue;
        const QByteArray name = QFile::encodeName(folder.filePath(entry));
        struct stat st {};
        if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(name.constData());
    }
}

} // namespace

QString AtomicFile::TemporaryPathFor(const QString& path)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    return path + QLatin1Char('.') + QString::fromLatin1(hex) + QStringLiteral(".tmp");
}

void AtomicFile::WriteAllBytes(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        throw ArgumentException(QStringLiteral("The path is empty."), QStringLiteral("path"));
    const QString final = FinalTarget(path);
    const QString temporary = TemporaryPathFor(final);
    const QByteArray target = QFile::encodeName(final);
    const QByteArray temp = QFile::encodeName(temporary);

    mode_t mode = 0666;
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777;

    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        ThrowFor(errno, QStringLiteral("creating its temporary file"), path);

    auto fail = [&](const QString& what) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.constData());
        ThrowFor(error, what, path);
    };
    // The umask narrowed a new file's mode; a replaced file keeps exactly the bits it had.
    if (mode != 0666 && ::fchmod(fd, mode) != 0)
        fail(QStringLiteral("setting its permissions"));
    if (!WriteFully(fd, bytes.constData(), bytes.size()))
        fail(QStringLiteral("writing"));
    if (::fsync(fd) != 0)
        fail(QStringLiteral("flushing"));
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        ThrowFor(error, QStringLiteral("closing"), path);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        ThrowFor(error, QStringLiteral("replacing it"), path);
    }
    SyncFolder(QFile::encodeName(QFileInfo(final).absolutePath()));
}

void AtomicFile::RemoveLeftovers(const QString& path)
{
    if (path.isEmpty())
        return;
    RemoveLeftoversBeside(path);
    try {
        const QString final = FinalTarget(path);
        if (final != path)
            RemoveLeftoversBeside(final);
    } catch (const Exception&) {
        // A link that cannot be followed has nothing beside its target to tidy.
    }
}

} // namespace Tessary::Platform::Core
