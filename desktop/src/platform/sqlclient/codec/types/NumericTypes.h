#pragma once

#include "platform/sqlclient/SqlValues.h"

#include <cstdint>
#include <span>

namespace Tessary::Platform::SqlClient::Codec {

// MS-TDS 2.2.5.5.1: integers, bit, IEEE floats, money (high 32 bits first, then low) and
// smallmoney as little-endian counts of ten-thousandths; decimal as a sign byte (1 positive)
// then the magnitude, little-endian, in 4, 8, 12 or 16 bytes.
std::int64_t DecodeSignedInteger(std::span<const std::uint8_t> bytes); // 2, 4 or 8 bytes
double DecodeFloat8(std::span<const std::uint8_t> bytes);
float DecodeFloat4(std::span<const std::uint8_t> bytes);
SqlMoney DecodeMoney(std::span<const std::uint8_t> bytes);           // 4 or 8 bytes
SqlDecimal DecodeDecimal(std::span<const std::uint8_t> bytes, std::uint8_t precision, std::uint8_t scale);

} // namespace Tessary::Platform::SqlClient::Codec
