#pragma once

#include <QString>

#include <cstdint>

namespace Tessary::Platform::SqlClient::Codec {

// MS-TDS 2.2.5.4 data type bytes this client reads.
enum class DataType : std::uint8_t {
    Null = 0x1F,
    Int1 = 0x30, Bit = 0x32, Int2 = 0x34, Int4 = 0x38, DateTime4 = 0x3A, Float4 = 0x3B, Money = 0x3C,
    DateTime = 0x3D, Float8 = 0x3E, Money4 = 0x7A, Int8 = 0x7F,
    Guid = 0x24, IntN = 0x26, BitN = 0x68, DecimalN = 0x6A, NumericN = 0x6C, FloatN = 0x6D, MoneyN = 0x6E,
    DateTimeN = 0x6F, DateN = 0x28, TimeN = 0x29, DateTime2N = 0x2A, DateTimeOffsetN = 0x2B,
    BigVarBinary = 0xA5, BigVarChar = 0xA7, BigBinary = 0xAD, BigChar = 0xAF, NVarChar = 0xE7, NChar = 0xEF,
    Xml = 0xF1, Udt = 0xF0, Text = 0x23, Image = 0x22, NText = 0x63, Variant = 0x62,
};

// The one checked conversion from a server byte; an unknown type is a protocol failure.
DataType ToDataType(std::uint8_t byte);

// How a value of the type is framed in a row (MS-TDS 2.2.4.2.1).
enum class ValueFraming : std::uint8_t { Fixed, ByteLength, UShortLength, Plp, TextPointer, LongLength };

} // namespace Tessary::Platform::SqlClient::Codec
