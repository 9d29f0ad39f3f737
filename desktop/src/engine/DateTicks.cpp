#include "engine/DateTicks.h"

#include "engine/DataValue.h"

namespace Tessary::Rowsmith::DateTicks {

namespace {

QString TwoDigits(int n) { return QString::number(n).rightJustified(2, u'0'); }

// Days since 0001-01-01 of a civil date (after Howard Hinnant's days_from_civil).
qint64 DaysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719162 days lie between 0001-01-01 and 1970-01-01; the algorithm counts from 1970-01-01.
    return era * 146097 + doe - 719468 + 719162;
}

} // namespace

Parts Split(qint64 ticks)
{
    Parts p;
    qint64 days = ticks / TicksPerDay;
    qint64 rest = ticks % TicksPerDay;
    if (rest < 0) {
        rest += TicksPerDay;
        --days;
    }
    const qint64 z = days - 719162 + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    p.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    p.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    p.Year = static_cast<int>(yoe + era * 400 + (p.Month <= 2));
    const qint64 seconds = rest / TicksPerSecond;
    p.Fraction = rest % TicksPerSecond;
    p.Hour = static_cast<int>(seconds / 3600);
    p.Minute = static_cast<int>(seconds / 60 % 60);
    p.Second = static_cast<int>(seconds % 60);
    return p;
}

qint64 FromParts(int year, int month, int day, int hour, int minute, int second, qint64 fraction)
{
    return DaysFromCivil(year, month, day) * TicksPerDay + (hour * 3600LL + minute * 60LL + second) * TicksPerSecond + fraction;
}

QString Date(const Parts& p)
{
    return QString::number(p.Year).rightJustified(4, u'0') + u'-' + TwoDigits(p.Month) + u'-' + TwoDigits(p.Day);
}

QString Clock(const Parts& p)
{
    return TwoDigits(p.Hour) + u':' + TwoDigits(p.Minute) + u':' + TwoDigits(p.Second);
}

QString FractionDigits(qint64 fraction, int count)
{
    return QString::number(fraction).rightJustified(7, u'0').left(count);
}

QString TrimmedFraction(qint64 fraction)
{
    QString digits = FractionDigits(fraction, 7);
    while (!digits.isEmpty() && digits.endsWith(u'0'))
        digits.chop(1);
    return digits;
}

QString Offset(int minutes)
{
    const QChar sign = minutes < 0 ? u'-' : u'+';
    const int magnitude = minutes < 0 ? -minutes : minutes;
    return sign + TwoDigits(magnitude / 60) + u':' + TwoDigits(magnitude % 60);
}

} // namespace Tessary::Rowsmith::DateTicks
