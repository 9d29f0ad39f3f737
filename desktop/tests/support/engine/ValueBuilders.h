#pragma once

#include "engine/DataValue.h"
#include "engine/DateTicks.h"

#include <QByteArray>
#include <QString>

// Short ways to write values in tests.
namespace Tessary::Rowsmith::Testing {

inline DataValue Int(qint64 n) { return n; }
inline DataValue Text(const char16_t* s) { return QString::fromUtf16(s); }
inline DataValue Dec(const char* s) { return ExactDecimal::Parse(QString::fromLatin1(s)); }
inline DataValue Bytes(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int x : bytes)
        b.append(static_cast<char>(x));
    return b;
}
inline DateTimeValue At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, qint64 fraction = 0)
{
    return {DateTicks::FromParts(y, mo, d, h, mi, s, fraction)};
}
inline DateTimeOffsetValue AtOffset(int y, int mo, int d, int h, int mi, int offsetMinutes)
{
    return {DateTicks::FromParts(y, mo, d, h, mi) - offsetMinutes * TicksPerMinute, static_cast<qint16>(offsetMinutes)};
}
inline GuidValue Guid(std::initializer_list<std::pair<int, int>> setBytes)
{
    GuidValue g;
    for (auto [at, value] : setBytes)
        g.Bytes[static_cast<std::size_t>(at)] = static_cast<quint8>(value);
    return g;
}

} // namespace Tessary::Rowsmith::Testing
