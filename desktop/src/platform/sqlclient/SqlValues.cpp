#include "platform/sqlclient/SqlValues.h"

#include <algorithm>

namespace Tessary::Platform::SqlClient {

namespace {

// Days since 0001-01-01 of a proleptic Gregorian date, and back (civil-from-days arithmetic
// shifted so that years start in March).
std::int64_t DaysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719162 days separate 0001-01-01 from 1970-01-01; 719468 is 0000-03-01 to 1970-01-01.
    return era * 146097 + doe - 719468 + 719162;
}

void CivilFromDays(std::int64_t days, int& y, int& m, int& d)
{
    const std::int64_t z = days - 719162 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

QString Pad(std::int64_t value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

DateTime DateTime::FromParts(const DateParts& p)
{
    const std::int64_t days = DaysFromCivil(p.Year, p.Month, p.Day);
    return DateTime{days * TicksPerDay + (p.Hour * 3600LL + p.Minute * 60LL + p.Second) * TicksPerSecond
                    + p.FractionTicks};
}

DateParts DateTime::Parts() const
{
    DateParts p;
    const std::int64_t days = Ticks / TicksPerDay;
    std::int64_t rest = Ticks % TicksPerDay;
    CivilFromDays(days, p.Year, p.Month, p.Day);
    p.Hour = int(rest / (3600 * TicksPerSecond));
    rest %= 3600 * TicksPerSecond;
    p.Minute = int(rest / TicksPerMinute);
    rest %= TicksPerMinute;
    p.Second = int(rest / TicksPerSecond);
    p.FractionTicks = rest % TicksPerSecond;
    return p;
}

QString DateTime::ToString() const
{
    const DateParts p = Parts();
    return Pad(p.Year, 4) + u'-' + Pad(p.Month, 2) + u'-' + Pad(p.Day, 2) + u' ' + Pad(p.Hour, 2) + u':'
        + Pad(p.Minute, 2) + u':' + Pad(p.Second, 2) + u'.' + Pad(p.FractionTicks, 7);
}

QString Guid::ToString() const
{
    static constexpr int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static constexpr char hex[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += u'-';
        const std::uint8_t b = Bytes[std::size_t(order[i])];
        text += QLatin1Char(hex[b >> 4]);
        text += QLatin1Char(hex[b & 15]);
    }
    return text;
}

QString SqlDecimal::ToString() const
{
    unsigned __int128 value = (static_cast<unsigned __int128>(High) << 64) | Low;
    char digits[48];
    int n = 0;
    do {
        digits[n++] = char('0' + int(value % 10));
        value /= 10;
    } while (value != 0);
    while (n <= Scale)
        digits[n++] = '0';
    QString text;
    text.reserve(n + 2);
    if (!Positive && !IsZero())
        text += u'-';
    for (int i = n - 1; i >= 0; --i) {
        text += QLatin1Char(digits[i]);
        if (i == Scale && Scale > 0)
            text += u'.';
    }
    return text;
}

SqlDecimal SqlMoney::ToSqlDecimal() const
{
    SqlDecimal d;
    d.Precision = 19;
    d.Scale = 4;
    d.Positive = Units >= 0;
    // Magnitude of INT64_MIN does not fit a signed negate; go through unsigned arithmetic.
    d.Low = Units >= 0 ? std::uint64_t(Units) : ~std::uint64_t(Units) + 1;
    return d;
}

} // namespace Tessary::Platform::SqlClient
