#include "support/common/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace Tessary::Tests {

TemporaryFolder::TemporaryFolder()
{
    if (!m_dir.isValid())
        throw std::runtime_error("Could not make a temporary folder in " + QDir::tempPath().toStdString() + ": "
                                 + m_dir.errorString().toStdString());
    m_path = m_dir.path();
}

QString TemporaryFolder::File(const QString& name) const
{
    return m_path + QLatin1Char('/') + name;
}

QString TemporaryFolder::Write(const QString& name, const QByteArray& bytes) const
{
    const QString path = File(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("Could not write " + path.toStdString());
    return path;
}

QByteArray TemporaryFolder::Read(const QString& name) const
{
    QFile file(File(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Could not read " + file.fileName().toStdString());
    return file.readAll();
}

QStringList TemporaryFolder::Entries(const QString& subFolder) const
{
    QDir dir(subFolder.isEmpty() ? m_path : File(subFolder));
    return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace Tessary::Tests
