#include "platform/sqlclient/codec/types/ValueDecoder.h"

#include "platform/sqlclient/codec/ByteReader.h"
#include "platform/sqlclient/codec/types/NumericTypes.h"
#include "platform/sqlclient/codec/types/TemporalTypes.h"
#include "platform/sqlclient/codec/types/TextTypes.h"

#include <algorithm>

namespace Tessary::Platform::SqlClient::Codec {

SqlValue DecodeValue(const TypeInfo& t, std::span<const std::uint8_t> b)
{
    switch (t.Type) {
    case DataType::Null: return std::monostate{};
    case DataType::Int1: case DataType::Int2: case DataType::Int4: case DataType::Int8: case DataType::IntN:
        switch (b.size()) {
        case 1: return std::uint8_t(b[0]);
        case 2: return std::int16_t(DecodeSignedInteger(b));
        case 4: return std::int32_t(DecodeSignedInteger(b));
        default: return DecodeSignedInteger(b);
        }
    case DataType::Bit: case DataType::BitN:
        if (b.size() != 1)
            ThrowProtocol("a bit value is not 1 byte");
        return b[0] != 0;
    case DataType::Float4: return DecodeFloat4(b);
    case DataType::Float8: return DecodeFloat8(b);
    case DataType::FloatN: return b.size() == 4 ? SqlValue(DecodeFloat4(b)) : SqlValue(DecodeFloat8(b));
    case DataType::Money: case DataType::Money4: case DataType::MoneyN: return DecodeMoney(b).ToSqlDecimal();
    case DataType::DateTime: case DataType::DateTime4: case DataType::DateTimeN: return DecodeLegacyDateTime(b);
    case DataType::DecimalN: case DataType::NumericN: return DecodeDecimal(b, t.Precision, t.Scale);
    case DataType::Guid: {
        if (b.size() != 16)
            ThrowProtocol("a uniqueidentifier value is not 16 bytes");
        Guid g;
        std::copy(b.begin(), b.end(), g.Bytes.begin());
        return g;
    }
    case DataType::DateN: return DecodeDate(b);
    case DataType::TimeN: return DecodeTime(b, t.Scale);
    case DataType::DateTime2N: return DecodeDateTime2(b, t.Scale);
    case DataType::DateTimeOffsetN: return DecodeDateTimeOffset(b, t.Scale);
    case DataType::BigVarChar: case DataType::BigChar: case DataType::Text: case DataType::NVarChar:
    case DataType::NChar: case DataType::NText: case DataType::Xml:
        return DecodeText(t, b);
    case DataType::BigVarBinary: case DataType::BigBinary: case DataType::Image: case DataType::Udt:
        return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    case DataType::Variant: {
        const VariantParts parts = SplitVariant(b);
        return DecodeValue(parts.Base, parts.Value);
    }
    }
    return std::monostate{};
}

VariantParts SplitVariant(std::span<const std::uint8_t> b)
{
    ByteReader r(b);
    VariantParts parts;
    TypeInfo& t = parts.Base;
    t.Type = ToDataType(r.U8());
    const std::uint8_t propertyBytes = r.U8();
    ByteReader props(r.Take(propertyBytes));
    auto expect = [&](std::size_t n) {
        if (propertyBytes != n)
            ThrowProtocol("a sql_variant has the wrong number of property bytes for its base type");
    };
    switch (t.Type) {
    case DataType::Int1: case DataType::Bit: case DataType::Int2: case DataType::Int4: case DataType::Int8:
    case DataType::Float4: case DataType::Float8: case DataType::Money: case DataType::Money4:
    case DataType::DateTime: case DataType::DateTime4: case DataType::Guid: case DataType::DateN:
        expect(0);
        break;
    case DataType::TimeN: case DataType::DateTime2N: case DataType::DateTimeOffsetN:
        expect(1);
        t.Scale = props.U8();
        TimeLength(t.Scale);
        break;
    case DataType::DecimalN: case DataType::NumericN:
        expect(2);
        t.Precision = props.U8();
        t.Scale = props.U8();
        break;
    case DataType::BigVarBinary: case DataType::BigBinary:
        expect(2);
        t.MaxLength = props.U16();
        break;
    case DataType::BigVarChar: case DataType::BigChar: case DataType::NVarChar: case DataType::NChar: {
        expect(7);
        const auto c = props.Take(5);
        t.Collation = Collation::Decode(std::span<const std::uint8_t, 5>(c.data(), 5));
        t.MaxLength = props.U16();
        break;
    }
    default:
        ThrowProtocol("a sql_variant has a base type a variant can not hold");
    }
    parts.Value = r.Take(r.Remaining());
    if (parts.Value.size() > 8000)
        ThrowProtocol("a sql_variant value is longer than 8000 bytes");
    // Fixed-width base types must carry exactly their width.
    switch (t.Type) {
    case DataType::Int1: case DataType::Bit: if (parts.Value.size() != 1) ThrowProtocol("a sql_variant value has the wrong length"); break;
    case DataType::Int2: if (parts.Value.size() != 2) ThrowProtocol("a sql_variant value has the wrong length"); break;
    case DataType::Int4: case DataType::Float4: case DataType::Money4: case DataType::DateTime4:
        if (parts.Value.size() != 4) ThrowProtocol("a sql_variant value has the wrong length");
        break;
    case DataType::Int8: case DataType::Float8: case DataType::Money: case DataType::DateTime:
        if (parts.Value.size() != 8) ThrowProtocol("a sql_variant value has the wrong length");
        break;
    default: break;
    }
    return parts;
}

} // namespace Tessary::Platform::SqlClient::Codec
