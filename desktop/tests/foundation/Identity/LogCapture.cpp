#include "foundation/Identity/LogCapture.h"

#include "foundation/Diagnostics/DiagnosticLog.h"

#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace Tessary::Tests {

using Core::Diagnostics::DiagnosticLog;

LogCapture::LogCapture()
{
    const std::optional<QString> file = DiagnosticLog::TurnOn(m_folder.Path());
    if (!file)
        throw std::runtime_error("the diagnostics log did not turn on");
    m_file = *file;
}

LogCapture::~LogCapture()
{
    DiagnosticLog::TurnOff();
}

QString LogCapture::All() const
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the diagnostics log cannot be read");
    return QString::fromUtf8(file.readAll());
}

QStringList LogCapture::Lines() const
{
    static const QRegularExpression event(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z (\\[.*)$"));
    QStringList lines;
    for (const QString& line : All().split(QStringLiteral("\r\n"))) {
        const QRegularExpressionMatch match = event.match(line);
        if (match.hasMatch())
            lines.append(match.captured(1));
    }
    return lines;
}

QStringList LogCapture::Messages(const QString& area) const
{
    const QString prefix = u'[' + area + QStringLiteral("] ");
    QStringList messages;
    for (const QString& line : Lines()) {
        if (line.startsWith(prefix))
            messages.append(line.mid(prefix.size()));
    }
    return messages;
}

} // namespace Tessary::Tests
