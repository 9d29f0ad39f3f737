#pragma once

#include "support/common/TemporaryFolder.h"

#include <QStringList>

namespace Tessary::Tests {

// Turns the diagnostics log on into a fresh folder for one test and reads back its event lines as
// "[Area] message" (the time stamp cut off, the header lines left out).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    QStringList Lines() const;
    // The lines of one area, as their messages only.
    QStringList Messages(const QString& area) const;
    QString All() const;

private:
    TemporaryFolder m_folder;
    QString m_file;
};

} // namespace Tessary::Tests
