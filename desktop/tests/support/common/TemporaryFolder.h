#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace Tessary::Tests {

// A fresh empty folder for one test, deleted with everything in it when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();

    const QString& Path() const noexcept { return m_path; }
    // The folder joined with a relative name ("a/b.txt"); nothing is created.
    QString File(const QString& name) const;
    // Writes a file (making its folders); returns its path. Fails the test by throwing.
    QString Write(const QString& name, const QByteArray& bytes) const;
    // The whole content of a file under the folder; throws when it cannot be read.
    QByteArray Read(const QString& name) const;
    // The names of the folder's entries (files and folders), sorted; of a sub-folder when given.
    QStringList Entries(const QString& subFolder = {}) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace Tessary::Tests
