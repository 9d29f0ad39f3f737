#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// File-level helpers of the diagnostics log: the texts of times, folders and pruning.
namespace Tessary::Core::Diagnostics::LogFiles {

// "yyyyMMdd-HHmmss-fff" of a local time, as file names carry it.
QString FileStamp(const QDateTime& local);
// "yyyy-MM-dd HH:mm:ss +01:00": the local time with its offset from UTC.
QString LocalWithOffset(const QDateTime& local);
// "+01:00", "-03:30", "+00:00" for an offset in seconds.
QString OffsetText(int offsetSeconds);
// "yyyy-MM-dd HH:mm:ss.fff" of the time in UTC (without the "Z").
QString UtcStamp(const QDateTime& time);

// The executable's file name from the target of /proc/self/exe. The kernel appends " (deleted)" to
// the target once the file was replaced, as a package update does to a running program; the name
// stays the program's own, so that its log, crash and marker files keep their names. None when empty.
std::optional<QString> ExecutableName(const QString& linkTarget);

// Deletes the files directly in folder named prefix + "*.log" beyond the keep newest (by last-write
// time, equal times by name descending, ordinal). A file that cannot be deleted stays; a folder that
// cannot be listed throws IOException.
void Prune(const QString& folder, const QString& prefix, int keep);

} // namespace Tessary::Core::Diagnostics::LogFiles
