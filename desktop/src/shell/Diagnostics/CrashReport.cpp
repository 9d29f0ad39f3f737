#include "shell/Diagnostics/CrashReport.h"

#include "foundation/Diagnostics/DiagnosticLog.h"
#include "foundation/Diagnostics/SecretScrubber.h"
#include "foundation/TessaryLinks.h"
#include "shell/Diagnostics/AppVersion.h"

#include <QSysInfo>

namespace Tessary::Desktop::Diagnostics {

using Core::Diagnostics::DiagnosticLog;

QString CrashReport::FormatTime(const QDateTime& when)
{
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString CrashReport::Build(const QString& title, const std::exception_ptr& failure, const QDateTime& when,
                           bool shownNow)
{
    const QString crlf = QStringLiteral("\r\n");
    // Asking an open log for its file changes nothing; a closed one is "off".
    const std::optional<QString> log = DiagnosticLog::IsOn() ? DiagnosticLog::TurnOn() : std::nullopt;
    QString text;
    text += title + u' ' + AppVersion::ThreePart().value_or(QStringLiteral("unknown")) + crlf;
    text += QStringLiteral("When: ") + FormatTime(when) + crlf;
    text += QStringLiteral("System: ") + QSysInfo::prettyProductName() + QStringLiteral(" (") +
            QSysInfo::currentCpuArchitecture() + QStringLiteral("), Qt ") + QStringLiteral(QT_VERSION_STR) + crlf;
    text += QStringLiteral("Where: ") +
            (shownNow ? QStringLiteral("the screen's thread; the app kept going")
                      : QStringLiteral("a background thread; the app had to close")) +
            crlf;
    text += QStringLiteral("Diagnostics log: ") + log.value_or(QStringLiteral("off")) + crlf;
    text += QStringLiteral("Support: ") + Core::TessaryLinks::SupportAddress.toString() + crlf;
    text += crlf;
    text += DiagnosticLog::Describe(failure) + crlf;
    return Core::Diagnostics::SecretScrubber::Scrub(text);
}

} // namespace Tessary::Desktop::Diagnostics
