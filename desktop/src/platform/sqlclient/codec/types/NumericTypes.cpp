#include "platform/sqlclient/codec/types/NumericTypes.h"

#include "platform/sqlclient/codec/ByteReader.h"

#include <cstring>

namespace Tessary::Platform::SqlClient::Codec {

std::int64_t DecodeSignedInteger(std::span<const std::uint8_t> b)
{
    switch (b.size()) {
    case 1: return b[0];
    case 2: { std::int16_t v; std::memcpy(&v, b.data(), 2); return v; }
    case 4: { std::int32_t v; std::memcpy(&v, b.data(), 4); return v; }
    case 8: { std::int64_t v; std::memcpy(&v, b.data(), 8); return v; }
    default: ThrowProtocol("an integer value has an impossible length");
    }
}

double DecodeFloat8(std::span<const std::uint8_t> b)
{
    if (b.size() != 8)
        ThrowProtocol("a float value is not 8 bytes");
    double v;
    std::memcpy(&v, b.data(), 8);
    return v;
}

float DecodeFloat4(std::span<const std::uint8_t> b)
{
    if (b.size() != 4)
        ThrowProtocol("a real value is not 4 bytes");
    float v;
    std::memcpy(&v, b.data(), 4);
    return v;
}

SqlMoney DecodeMoney(std::span<const std::uint8_t> b)
{
    if (b.size() == 4) {
        std::int32_t v;
        std::memcpy(&v, b.data(), 4);
        return SqlMoney{v};
    }
    if (b.size() != 8)
        ThrowProtocol("a money value is neither 4 nor 8 bytes");
    std::int32_t high;
    std::uint32_t low;
    std::memcpy(&high, b.data(), 4);
    std::memcpy(&low, b.data() + 4, 4);
    return SqlMoney{std::int64_t(std::uint64_t(std::int64_t(high)) << 32 | low)};
}

SqlDecimal DecodeDecimal(std::span<const std::uint8_t> b, std::uint8_t precision, std::uint8_t scale)
{
    if (b.size() != 5 && b.size() != 9 && b.size() != 13 && b.size() != 17)
        ThrowProtocol("a decimal value has an impossible length");
    if (b[0] > 1)
        ThrowProtocol("a decimal value has an unknown sign byte");
    if (precision < 1 || precision > 38 || scale > precision)
        ThrowProtocol("a decimal value has an impossible precision or scale");
    SqlDecimal d;
    d.Positive = b[0] == 1;
    d.Precision = precision;
    d.Scale = scale;
    std::uint8_t magnitude[16] = {};
    std::memcpy(magnitude, b.data() + 1, b.size() - 1);
    std::memcpy(&d.Low, magnitude, 8);
    std::memcpy(&d.High, magnitude + 8, 8);
    // 10^38 - 1 is the largest magnitude any precision allows.
    constexpr std::uint64_t maxHigh = 0x4B3B4CA85A86C47AULL, maxLow = 0x098A223FFFFFFFFFULL;
    if (d.High > maxHigh || (d.High == maxHigh && d.Low > maxLow))
        ThrowProtocol("a decimal value has more than 38 digits");
    return d;
}

} // namespace Tessary::Platform::SqlClient::Codec
