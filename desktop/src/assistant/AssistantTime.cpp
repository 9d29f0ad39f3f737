#include "assistant/AssistantTime.h"

#include <QRegularExpression>

namespace Tessary::Assistant {

namespace {

constexpr qint64 TicksPerSecond = 10'000'000;
constexpr qint64 TicksPerDay = TicksPerSecond * 86'400;
// 0001-01-01 to 1970-01-01, and to 10000-01-01.
constexpr qint64 UnixEpochTicks = 621'355'968'000'000'000;
constexpr qint64 MaxTicks = 3'155'378'975'999'999'999;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
qint64 DaysFromCivil(qint64 year, qint64 month, qint64 day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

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

int DaysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

QString TwoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

} // namespace

std::optional<AssistantTime> AssistantTime::FromUnixSeconds(qint64 seconds)
{
    if (seconds < -UnixEpochTicks / TicksPerSecond || seconds > (MaxTicks - UnixEpochTicks) / TicksPerSecond)
        return std::nullopt;
    return AssistantTime{UnixEpochTicks + seconds * TicksPerSecond, 0};
}

std::optional<AssistantTime> AssistantTime::Parse(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*(?:([Zz])|([+-])(\d{2}):?(\d{2}))?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.captured(1).toInt(), month = match.captured(2).toInt(), day = match.captured(3).toInt();
    const int hour = match.captured(4).toInt(), minute = match.captured(5).toInt(), second = match.captured(6).toInt();
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    const QString fraction = (match.captured(7) + QStringLiteral("0000000")).left(7);
    int offset = 0;
    if (!match.captured(9).isEmpty()) {
        const int offsetHours = match.captured(10).toInt(), offsetMinutes = match.captured(11).toInt();
        if (offsetHours > 14 || offsetMinutes > 59)
            return std::nullopt;
        offset = (offsetHours * 60 + offsetMinutes) * (match.captured(9) == u"-" ? -1 : 1);
    }
    const qint64 ticks = UnixEpochTicks + DaysFromCivil(year, month, day) * TicksPerDay +
                         (qint64(hour) * 3600 + minute * 60 + second) * TicksPerSecond + fraction.toLongLong();
    const AssistantTime time{ticks, offset};
    if (time.UtcTicks() < 0 || time.UtcTicks() > MaxTicks)
        return std::nullopt;
    return time;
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
