#pragma once

#include "shell/Settings/DesktopSettings.h"

#include <QMutex>
#include <QObject>

namespace Tessary::Desktop::Settings {

// Owns "desktop.json": reads it once when made, keeps the settings in force, writes the whole
// file on every save and raises Changed after it. UI thread; others may read Current.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    explicit SettingsStore(QString path, QObject* parent = nullptr);

    const QString& Path() const { return m_path; }
    // A copy of the settings in force; safe from any thread.
    DesktopSettings Current() const;

    // Defaults for a missing file or the literal null; a file that is not valid settings is
    // copied to "<file>.damaged" and gives the defaults. A file that cannot be read throws.
    DesktopSettings Load() const;
    // Writes, then replaces Current and raises Changed; a failed write changes nothing.
    void Save(const DesktopSettings& settings);

signals:
    void Changed();

private:
    QString m_path;
    mutable QMutex m_lock;
    DesktopSettings m_current;
};

} // namespace Tessary::Desktop::Settings
