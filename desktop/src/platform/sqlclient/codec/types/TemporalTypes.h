#pragma once

#include "platform/sqlclient/SqlValues.h"
#include "platform/sqlclient/codec/ByteWriter.h"

#include <cstdint>
#include <span>

namespace Tessary::Platform::SqlClient::Codec {

// MS-TDS 2.2.5.5.1.x: date is 3 bytes of days since 0001-01-01; time is 3-5 bytes of 10^-scale
// seconds since midnight; datetime2 is time then date; datetimeoffset is the UTC datetime2 then
// the offset in minutes (signed 16-bit); datetime is signed days since 1900-01-01 and 1/300 s;
// smalldatetime is unsigned days since 1900-01-01 and minutes. All little-endian.
std::size_t TimeLength(std::uint8_t scale);
std::int64_t DecodeTimeTicks(std::span<const std::uint8_t> bytes, std::uint8_t scale);
std::int64_t DecodeDateDays(std::span<const std::uint8_t> bytes);
DateTime DecodeDate(std::span<const std::uint8_t> bytes);
TimeSpan DecodeTime(std::span<const std::uint8_t> bytes, std::uint8_t scale);
DateTime DecodeDateTime2(std::span<const std::uint8_t> bytes, std::uint8_t scale);
DateTimeOffset DecodeDateTimeOffset(std::span<const std::uint8_t> bytes, std::uint8_t scale);
// datetime (8 bytes) rounded to whole milliseconds; smalldatetime (4 bytes).
DateTime DecodeLegacyDateTime(std::span<const std::uint8_t> bytes);

void WriteTime(ByteWriter& w, std::int64_t ticksOfDay, std::uint8_t scale);
void WriteDate(ByteWriter& w, std::int64_t days);

} // namespace Tessary::Platform::SqlClient::Codec
