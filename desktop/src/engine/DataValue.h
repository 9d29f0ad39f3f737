#pragma once

#include "engine/ExactDecimal.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <variant>

namespace Tessary::Rowsmith {

// 100-nanosecond units per second, minute and day, as every date and time value counts them.
inline constexpr qint64 TicksPerSecond = 10'000'000;
inline constexpr qint64 TicksPerMinute = 60 * TicksPerSecond;
inline constexpr qint64 TicksPerDay = 86'400 * TicksPerSecond;

// A date and time of day without a zone: 100-nanosecond ticks since 0001-01-01 00:00.
struct DateTimeValue {
    qint64 Ticks = 0;
    friend bool operator==(const DateTimeValue&, const DateTimeValue&) = default;
};

// A date-time with an offset from UTC: the instant in UTC ticks plus the offset in whole minutes.
struct DateTimeOffsetValue {
    qint64 UtcTicks = 0;
    qint16 OffsetMinutes = 0;
    qint64 LocalTicks() const noexcept { return UtcTicks + OffsetMinutes * TicksPerMinute; }
    friend bool operator==(const DateTimeOffsetValue&, const DateTimeOffsetValue&) = default;
};

// A duration in 100-nanosecond ticks (a time of day for SQL Server's time).
struct TimeValue {
    qint64 Ticks = 0;
    friend bool operator==(const TimeValue&, const TimeValue&) = default;
};

// A uniqueidentifier as its 16 bytes in the standard binary layout (the wire's): the first field
// little-endian in 4 bytes, the next two little-endian in 2 bytes each, the last 8 in order.
struct GuidValue {
    std::array<quint8, 16> Bytes{};
    friend bool operator==(const GuidValue&, const GuidValue&) = default;
};

// One value of a compared column; std::monostate is SQL NULL. Which alternatives occur depends on
// the column's ValueKind: Integer holds qint64, Float double, Decimal ExactDecimal, Bit bool,
// Text and Xml QString, Binary and Clr QByteArray, Date and DateTime DateTimeValue, and so on;
// a Variant holds whichever form its base type has (quint8, qint16, qint32, float among them).
using DataValue = std::variant<std::monostate, bool, quint8, qint16, qint32, qint64, float, double, ExactDecimal,
                               QString, QByteArray, DateTimeValue, DateTimeOffsetValue, TimeValue, GuidValue>;

inline bool IsNull(const DataValue& value) noexcept { return std::holds_alternative<std::monostate>(value); }

// One row's values, one per compared column in the pair's column order.
using DataRow = QList<DataValue>;

} // namespace Tessary::Rowsmith
