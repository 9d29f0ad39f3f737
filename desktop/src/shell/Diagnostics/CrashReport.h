#pragma once

#include <QDateTime>
#include <QString>
#include <exception>

namespace Tessary::Desktop::Diagnostics {

// The text of a crash report: title and version, when, the system, where, the log, the support
// address, an empty line and the failure's description; CR LF line ends; scrubbed as a whole.
class CrashReport {
public:
    static QString Build(const QString& title, const std::exception_ptr& failure, const QDateTime& when,
                         bool shownNow);
    // "yyyy-MM-dd HH:mm:ss zzz" with the invariant culture: 2025-03-14 09:15:02 +01:00.
    static QString FormatTime(const QDateTime& when);
};

} // namespace Tessary::Desktop::Diagnostics
