#include "platform/sqlclient/codec/types/TemporalTypes.h"

#include "platform/sqlclient/codec/ByteReader.h"

namespace Tessary::Platform::SqlClient::Codec {

namespace {

constexpr std::int64_t Pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
// Days from 0001-01-01 to 1900-01-01.
constexpr std::int64_t DaysTo1900 = 693595;
constexpr std::int64_t MaxTicks = 3155378975999999999LL; // 9999-12-31 23:59:59.9999999

std::uint64_t LittleEndian(std::span<const std::uint8_t> bytes)
{
    std::uint64_t v = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        v = v << 8 | bytes[i];
    return v;
}

void CheckScale(std::uint8_t scale)
{
    if (scale > 7)
        ThrowProtocol("a time scale is above 7");
}

} // namespace

std::size_t TimeLength(std::uint8_t scale)
{
    CheckScale(scale);
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

std::int64_t DecodeTimeTicks(std::span<const std::uint8_t> bytes, std::uint8_t scale)
{
    if (bytes.size() != TimeLength(scale))
        ThrowProtocol("a time value has the wrong length for its scale");
    const std::int64_t ticks = std::int64_t(LittleEndian(bytes)) * Pow10[7 - scale];
    if (ticks >= TicksPerDay)
        ThrowProtocol("a time value lies beyond midnight");
    return ticks;
}

std::int64_t DecodeDateDays(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != 3)
        ThrowProtocol("a date value is not 3 bytes");
    const std::int64_t days = std::int64_t(LittleEndian(bytes));
    if (days > 3652058)
        ThrowProtocol("a date value lies after 9999-12-31");
    return days;
}

DateTime DecodeDate(std::span<const std::uint8_t> bytes) { return DateTime{DecodeDateDays(bytes) * TicksPerDay}; }

TimeSpan DecodeTime(std::span<const std::uint8_t> bytes, std::uint8_t scale)
{
    return TimeSpan{DecodeTimeTicks(bytes, scale)};
}

DateTime DecodeDateTime2(std::span<const std::uint8_t> bytes, std::uint8_t scale)
{
    const std::size_t t = TimeLength(scale);
    if (bytes.size() != t + 3)
        ThrowProtocol("a datetime2 value has the wrong length for its scale");
    return DateTime{DecodeDateDays(bytes.subspan(t, 3)) * TicksPerDay + DecodeTimeTicks(bytes.first(t), scale)};
}

DateTimeOffset DecodeDateTimeOffset(std::span<const std::uint8_t> bytes, std::uint8_t scale)
{
    const std::size_t t = TimeLength(scale);
    if (bytes.size() != t + 5)
        ThrowProtocol("a datetimeoffset value has the wrong length for its scale");
    const std::int64_t utc = DecodeDateDays(bytes.subspan(t, 3)) * TicksPerDay + DecodeTimeTicks(bytes.first(t), scale);
    const auto offset = std::int16_t(bytes[t + 3] | bytes[t + 4] << 8);
    if (offset < -840 || offset > 840)
        ThrowProtocol("a datetimeoffset offset lies beyond 14 hours");
    const std::int64_t local = utc + std::int64_t(offset) * TicksPerMinute;
    if (local < 0 || local > MaxTicks)
        ThrowProtocol("a datetimeoffset value lies outside the calendar");
    return DateTimeOffset{local, offset};
}

DateTime DecodeLegacyDateTime(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() == 4) {
        const std::int64_t days = bytes[0] | bytes[1] << 8;
        const std::int64_t minutes = bytes[2] | bytes[3] << 8;
        if (minutes >= 1440)
            ThrowProtocol("a smalldatetime value has more minutes than a day");
        return DateTime{(DaysTo1900 + days) * TicksPerDay + minutes * TicksPerMinute};
    }
    if (bytes.size() != 8)
        ThrowProtocol("a datetime value is neither 4 nor 8 bytes");
    const auto days = std::int32_t(LittleEndian(bytes.first(4)));
    const auto units = std::uint32_t(LittleEndian(bytes.subspan(4, 4)));
    if (units >= 300u * 86400u || days < -53690 || days > 2958463)
        ThrowProtocol("a datetime value lies outside its range");
    // Whole milliseconds, rounding 1/300 s to the nearest (no ties: 20 * units is even, 6k + 3 odd).
    const std::int64_t ms = (std::int64_t(units) * 20 + 3) / 6;
    return DateTime{(DaysTo1900 + days) * TicksPerDay + ms * 10000};
}

void WriteTime(ByteWriter& w, std::int64_t ticksOfDay, std::uint8_t scale)
{
    const std::uint64_t units = std::uint64_t(ticksOfDay / Pow10[7 - scale]);
    const std::size_t n = TimeLength(scale);
    for (std::size_t i = 0; i < n; ++i)
        w.U8(std::uint8_t(units >> (8 * i)));
}

void WriteDate(ByteWriter& w, std::int64_t days)
{
    for (int i = 0; i < 3; ++i)
        w.U8(std::uint8_t(days >> (8 * i)));
}

} // namespace Tessary::Platform::SqlClient::Codec
