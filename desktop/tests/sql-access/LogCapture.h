#pragma once

#include "foundation/Diagnostics/DiagnosticLog.h"
#include "support/common/TemporaryFolder.h"

#include <QFile>
#include <QStringList>

// Turns the diagnostics log on in a folder of its own for one test and reads back its event lines
// (the text after "[area] "), so tests can check what was logged.
class LogCapture {
public:
    LogCapture() : m_path(Tessary::Core::Diagnostics::DiagnosticLog::TurnOn(m_folder.Path()).value_or(QString())) {}
    ~LogCapture() { Tessary::Core::Diagnostics::DiagnosticLog::TurnOff(); }

    bool IsOn() const { return !m_path.isEmpty(); }

    // The messages logged under the area, in order.
    QStringList Lines(const QString& area) const
    {
        QFile file(m_path);
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        const QString marker = QStringLiteral("Z [") + area + QStringLiteral("] ");
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"))) {
            const qsizetype at = line.indexOf(marker);
            if (at >= 0)
                lines.append(line.mid(at + marker.size()));
        }
        return lines;
    }

private:
    Tessary::Tests::TemporaryFolder m_folder;
    QString m_path;
};
