#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace Tessary::Assistant {

// A date and time with its offset from UTC: Ticks (100 ns since 0001-01-01) of the local clock
// time, and that clock's offset in minutes.
struct AssistantTime {
    qint64 Ticks = 0;
    qint32 OffsetMinutes = 0;

    // The same instant in UTC ticks; what ordering uses.
    qint64 UtcTicks() const { return Ticks - qint64(OffsetMinutes) * 600'000'000; }
    // The instant given as seconds since 1970-01-01 00:00 UTC, in UTC.
    // None beyond the years 1 to 9999.
    static std::optional<AssistantTime> FromUnixSeconds(qint64 seconds);
    // An ISO 8601 date, optionally with a time, fraction and offset ("Z", "+01:00"); a time
    // without an offset is UTC. None when the text is not such a date.
    static std::optional<AssistantTime> Parse(const QString& text);

    friend bool operator==(const AssistantTime&, const AssistantTime&) = default;
    // "yyyy-MM-dd HH:mm:ss +hh:mm", invariant.
    QString ToString() const;
};

} // namespace Tessary::Assistant
