#include "shell/Settings/SettingsStore.h"

#include "platform/core/Exceptions.h"
#include "shell/Settings/DesktopJsonContext.h"
#include "shell/Settings/StoreFile.h"

#include <QFile>
#include <QMutexLocker>
#include <QFileInfo>
#include <QStringDecoder>

namespace Tessary::Desktop::Settings {
namespace {

// The whole file as UTF-8: a UTF-16 byte-order mark selects that encoding instead.
QByteArray ReadAsUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString message = QStringLiteral("Could not read the settings file \"") + path +
                                QStringLiteral("\": ") + file.errorString() + u'.';
        if (file.error() == QFileDevice::PermissionsError)
            throw Platform::Core::UnauthorizedAccessException(message);
        throw Platform::Core::IOException(message);
    }
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return QString(decoder.decode(bytes.mid(2))).toUtf8();
    }
    return bytes;
}

} // namespace

SettingsStore::SettingsStore(QString path, QObject* parent) : QObject(parent), m_path(std::move(path))
{
    m_current = Load();
}

DesktopSettings SettingsStore::Current() const
{
    QMutexLocker lock(&m_lock);
    return m_current;
}

DesktopSettings SettingsStore::Load() const
{
    // Only a missing file means defaults: anything else standing there (a folder) cannot be read,
    // and starting from defaults would let the next save replace it.
    if (!QFileInfo::exists(m_path))
        return {};
    const QByteArray text = ReadAsUtf8(m_path);
    try {
        return DesktopJsonContext::Deserialize(text).value_or(DesktopSettings());
    } catch (const Platform::Core::JsonException&) {
        StoreFile::KeepDamaged(m_path);
        return {};
    }
}

void SettingsStore::Save(const DesktopSettings& settings)
{
    StoreFile::Write(m_path, QString::fromUtf8(DesktopJsonContext::Serialize(settings)));
    {
        QMutexLocker lock(&m_lock);
        m_current = settings;
    }
    emit Changed();
}

} // namespace Tessary::Desktop::Settings
