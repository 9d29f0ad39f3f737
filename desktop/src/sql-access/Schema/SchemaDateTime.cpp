#include "sql-access/Schema/SchemaDateTime.h"

#include <QDate>

namespace Tessary::Sql::Schema {

namespace {
constexpr qint64 TicksPerSecond = 10'000'000;
constexpr qint64 TicksPerDay = 86'400 * TicksPerSecond;
// Julian day of 0001-01-01 in the proleptic Gregorian calendar that QDate uses.
const qint64 FirstJulianDay = QDate(1, 1, 1).toJulianDay();
} // namespace

SchemaDateTime SchemaDateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                                         qint64 subSecondTicks)
{
    const qint64 days = QDate(year, month, day).toJulianDay() - FirstJulianDay;
    return {days * TicksPerDay + (qint64(hour) * 3600 + minute * 60 + second) * TicksPerSecond + subSecondTicks};
}

QString SchemaDateTime::ToString() const
{
    const qint64 days = Ticks / TicksPerDay;
    qint64 rest = Ticks % TicksPerDay;
    const QDate date = QDate::fromJulianDay(FirstJulianDay + days);
    const qint64 fraction = rest % TicksPerSecond;
    rest /= TicksPerSecond;
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(rest / 3600, 2, 10, QLatin1Char('0'))
        .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(rest % 60, 2, 10, QLatin1Char('0'))
        .arg(fraction, 7, 10, QLatin1Char('0'));
}

} // namespace Tessary::Sql::Schema
