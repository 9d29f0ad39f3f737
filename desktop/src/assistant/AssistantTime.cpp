#include "assistant/AssistantTime.h"

namespace Tessary::Assistant {

namespace {

constexpr qint64 TicksPerSecond = 10'000'000;
constexpr qint64 TicksPerDay = TicksPerSecond * 86'400;
// 0001-01-01 to 1970-01-01.
constexpr qint64 UnixEpochTicks = 621'355'968'000'000'000;

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(qint64 days, int& year, int& month, int& day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

QString TwoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

} // namespace

AssistantTime AssistantTime::FromUnixSeconds(qint64 seconds)
{
    return AssistantTime{UnixEpochTicks + seconds * TicksPerSecond, 0};
}

QString AssistantTime::ToString() const
{
    const qint64 sinceEpoch = Ticks - UnixEpochTicks;
    qint64 days = sinceEpoch / TicksPerDay;
    qint64 rest = sinceEpoch % TicksPerDay;
    if (rest < 0) {
        rest += TicksPerDay;
        --days;
    }
    int year = 1, month = 1, day = 1;
    CivilFromDays(days, year, month, day);
    const qint64 secondsOfDay = rest / TicksPerSecond;
    const int offset = OffsetMinutes < 0 ? -OffsetMinutes : OffsetMinutes;
    return QStringLiteral("%1-%2-%3 %4:%5:%6 %7%8:%9")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(TwoDigits(month), TwoDigits(day), TwoDigits(secondsOfDay / 3600), TwoDigits(secondsOfDay / 60 % 60),
             TwoDigits(secondsOfDay % 60), OffsetMinutes < 0 ? QStringLiteral("-") : QStringLiteral("+"),
             TwoDigits(offset / 60), TwoDigits(offset % 60));
}

} // namespace Tessary::Assistant
