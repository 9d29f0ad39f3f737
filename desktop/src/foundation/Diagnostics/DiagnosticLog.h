#pragma once

#include "platform/core/Clock.h"

#include <QString>

#include <exception>
#include <optional>

namespace Tessary::Core::Diagnostics {

// The process-wide, opt-in diagnostics log and the crash files beside it. Every operation may be
// called from any thread; nothing written passes unscrubbed. Files are readable by the user only
// (folders made 0700, files 0600). The log is turned on at first use when TESSARY_DIAGNOSTICS asks.
class DiagnosticLog {
public:
    // Whether a log file is open.
    static bool IsOn();

    // Opens a new log file in folder (default: "logs" in the application-data folder) after pruning
    // that folder to the 9 newest logs of this application, and writes the four header lines. Gives
    // the file's path, the open file's path when already on, or none when it cannot be opened.
    // A new file never reuses an earlier file's name.
    static std::optional<QString> TurnOn(const std::optional<QString>& folder = std::nullopt);

    // Writes "Diagnostics turned off." under "Log" and closes the file; nothing when off.
    static void TurnOff();

    // One line "<UTC time>Z [<area>] <scrubbed message>"; returns at once when off. A line that
    // cannot be written turns the log off silently.
    static void Write(const QString& area, const std::optional<QString>& message);

    // Writes "<what> failed: <Describe(failure)>" under area; builds nothing when off.
    static void Error(const QString& area, const QString& what, const std::exception& failure);
    static void Error(const QString& area, const QString& what, const std::exception_ptr& failure);

    // The scrubbed type name and message of a failure, one "  Inner: " line per inner failure, then
    // the outermost failure's stack trace when it has one (only the program's own failures do).
    static QString Describe(const std::exception& failure);
    static QString Describe(const std::exception_ptr& failure);

    // Writes the scrubbed text to "crash-<app>-<local time>-<pid>-<n>.log" in folder (default: the
    // log folder) after pruning to the 9 newest crash files, and logs it under "Crash" when on.
    // Gives the path, or none when the file cannot be written. n counts from 1 per process.
    static std::optional<QString> SaveCrash(const QString& text, const std::optional<QString>& folder = std::nullopt);

    // Whether an environment value asks for diagnostics: "1", "true", "yes", "on", trimmed, any case.
    static bool IsAskedFor(const std::optional<QString>& value);

    // The application's name for file names: the executable's name with every character that is not
    // a letter, a decimal digit or "." replaced by "_"; "tessary" when there is none.
    static QString AppName();
    static QString AppNameFrom(const std::optional<QString>& entryName);

    // Deletes the files prefix + "*.log" directly in folder beyond the keep newest; see LogFiles.
    static void Prune(const QString& folder, const QString& prefix, int keep);

    // The folder logs and crash files go to by default.
    static QString DefaultFolder();

    // Test seam: where times come from (null for the system clock).
    static void UseClock(const Platform::Core::Clock* clock);
};

} // namespace Tessary::Core::Diagnostics
