#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Parsing of the invariant text forms test authors write values in (see Value). Each throws
// std::invalid_argument for a text that does not parse or does not fit.
namespace Tessary::Tests::Tds::ValueText {

struct DateTimeParts {
    std::int64_t days = 0;           // since 0001-01-01
    std::int64_t timeUnits = 0;      // since midnight, in 10^-scale seconds
    int offsetMinutes = 0;
    bool hasDate = false;
    bool hasTime = false;
    bool hasOffset = false;
};

// "YYYY-MM-DD", "hh:mm:ss[.f…]", both joined by a space or 'T', and an optional " +hh:mm" offset;
// more fraction digits than the scale allows fail rather than being rounded.
DateTimeParts ParseDateTime(const QString& text, int scale);
// "-123.45" as magnitude and sign scaled to the given scale, at most `precision` digits.
void ParseDecimal(const QString& text, int precision, int scale, bool& negative, unsigned __int128& magnitude);
// "6F9619FF-8B86-D011-B42D-00C04FC964FF" in wire byte order (the first three groups little-endian).
QByteArray ParseGuid(const QString& text);
// The text converted to the code page's bytes (iconv).
QByteArray Encode(const QString& text, const char* codePage);

} // namespace Tessary::Tests::Tds::ValueText
