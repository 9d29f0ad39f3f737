#include "shell/Settings/StoreFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Tessary::Desktop::Settings {

void StoreFile::Write(const QString& path, const QString& text)
{
    const QString folder = QFileInfo(path).path();
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        throw Platform::Core::IOException(QStringLiteral("Could not create the folder \"") +
                                          QDir::toNativeSeparators(folder) + QStringLiteral("\"."));
    Platform::Core::AtomicFile::WriteAllBytes(path, text.toUtf8());
}

void StoreFile::KeepDamaged(const QString& path)
{
    const QString copy = path + QStringLiteral(".damaged");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    try {
        Platform::Core::AtomicFile::WriteAllBytes(copy, bytes);
    } catch (const Platform::Core::Exception&) {
        // Keeping the copy is a courtesy; the program starts from defaults either way.
    }
}

} // namespace Tessary::Desktop::Settings
