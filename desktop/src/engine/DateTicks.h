#pragma once

#include <QString>
#include <QtGlobal>

// Calendar parts of tick counts (100 ns since 0001-01-01, proleptic Gregorian) and the fixed,
// culture-free texts that displays and literals are made of.
namespace Tessary::Rowsmith::DateTicks {

struct Parts {
    int Year = 1, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    qint64 Fraction = 0; // ticks within the second, 0 to 9,999,999
};

Parts Split(qint64 ticks);
qint64 FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, qint64 fraction = 0);

// "yyyy-MM-dd".
QString Date(const Parts& parts);
// "HH:mm:ss" with the separator given between date and time left to the caller.
QString Clock(const Parts& parts);
// The first digits of the seven-digit fraction: "0030000" cut to count digits.
QString FractionDigits(qint64 fraction, int count);
// Up to seven fraction digits with trailing zeros dropped, "" when the fraction is zero.
QString TrimmedFraction(qint64 fraction);
// An offset in minutes as sign, two-digit hours, ":" and two-digit minutes ("+01:00", "-05:30").
QString Offset(int minutes);

} // namespace Tessary::Rowsmith::DateTicks
