#include "platform/core/AtomicFile.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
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
    const QString temporary = TemporaryPathFor(path);
    const QByteArray target = QFile::encodeName(path);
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
    SyncFolder(QFile::encodeName(QFileInfo(path).absolutePath()));
}

} // namespace Tessary::Platform::Core
