#pragma once

#include "platform/sqlclient/codec/TokenInput.h"
#include "platform/sqlclient/codec/types/Collation.h"
#include "platform/sqlclient/codec/types/DataType.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace Tessary::Platform::SqlClient::Codec {

// MS-TDS 2.2.5.6 TYPE_INFO of a column, parameter or sql_variant base type.
struct TypeInfo {
    DataType Type = DataType::Null;
    ValueFraming Framing = ValueFraming::Fixed;
    std::uint32_t MaxLength = 0;  // bytes, as TYPE_INFO gives it (0xFFFF for the (max) types)
    std::uint8_t Precision = 0;
    std::uint8_t Scale = 0;
    Codec::Collation Collation;
    QString UdtTypeName;

    // The fixed length of Fixed-framed types.
    std::size_t FixedLength() const;
    bool IsPlp() const { return Framing == ValueFraming::Plp; }
};

TypeInfo DecodeTypeInfo(TokenInput& in);

// The lengths a ByteLength-framed type can have at all (a column may narrow them further).
bool IsValidByteLength(const TypeInfo& type, std::uint32_t n);

// The server's name for the type: "int", "nvarchar", "datetime2", ...
QString DataTypeName(const TypeInfo& type, std::uint32_t userType = 0);

} // namespace Tessary::Platform::SqlClient::Codec
