#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <compare>
#include <cstdint>
#include <variant>

// Values as the reader hands them out: fixed-size ones are plain structs (no heap), dates and times
// are tick counts (100 ns since 0001-01-01), never QDateTime.
namespace Tessary::Platform::SqlClient {

inline constexpr std::int64_t TicksPerSecond = 10'000'000;
inline constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
inline constexpr std::int64_t TicksPerDay = 86'400 * TicksPerSecond;

// Broken-down calendar fields of a tick count (proleptic Gregorian).
struct DateParts {
    int Year = 1, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    std::int64_t FractionTicks = 0; // below one second
    bool operator==(const DateParts&) const = default;
};

// A date and time of day without zone.
struct DateTime {
    std::int64_t Ticks = 0;
    static DateTime FromParts(const DateParts& parts);
    DateParts Parts() const;
    // "yyyy-MM-dd HH:mm:ss.fffffff" (invariant).
    QString ToString() const;
    auto operator<=>(const DateTime&) const = default;
};

// A duration (the time type's time of day).
struct TimeSpan {
    std::int64_t Ticks = 0;
    auto operator<=>(const TimeSpan&) const = default;
};

// A local date-time plus its offset from UTC; the instant is Ticks - offset.
struct DateTimeOffset {
    std::int64_t Ticks = 0;       // local clock time
    std::int16_t OffsetMinutes = 0;
    std::int64_t UtcTicks() const { return Ticks - std::int64_t(OffsetMinutes) * TicksPerMinute; }
    bool operator==(const DateTimeOffset&) const = default;
};

// A uniqueidentifier in wire byte order (first three fields little-endian, as SQL Server sends it).
struct Guid {
    std::array<std::uint8_t, 16> Bytes{};
    // Canonical text "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (lower case).
    QString ToString() const;
    bool operator==(const Guid&) const = default;
};

// An exact decimal as SQL Server holds it: sign, 128-bit magnitude, precision (1-38) and scale.
struct SqlDecimal {
    std::uint64_t Low = 0;
    std::uint64_t High = 0;
    std::uint8_t Precision = 1;
    std::uint8_t Scale = 0;
    bool Positive = true;

    bool IsZero() const { return Low == 0 && High == 0; }
    // Invariant text with exactly Scale digits after the point, "-" for negatives: "-12.50".
    QString ToString() const;
    // Same digits and scale (not numeric equality: 1.5 and 1.50 differ here).
    bool operator==(const SqlDecimal&) const = default;
};

// money / smallmoney: a 64-bit count of ten-thousandths.
struct SqlMoney {
    std::int64_t Units = 0;
    SqlDecimal ToSqlDecimal() const; // precision 19, scale 4
    QString ToString() const { return ToSqlDecimal().ToString(); }
    auto operator<=>(const SqlMoney&) const = default;
};

// A column's natural value; monostate is NULL. money comes as SqlDecimal with scale 4, date as
// DateTime, time as TimeSpan, xml and all text as QString, all binary kinds as QByteArray.
using SqlValue = std::variant<std::monostate, bool, std::uint8_t, std::int16_t, std::int32_t,
                              std::int64_t, float, double, SqlDecimal, QString, QByteArray, DateTime,
                              DateTimeOffset, TimeSpan, Guid>;

inline bool IsNull(const SqlValue& value) { return std::holds_alternative<std::monostate>(value); }

} // namespace Tessary::Platform::SqlClient
