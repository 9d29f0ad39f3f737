#include "platform/sqlclient/codec/types/TypeInfo.h"

#include "platform/sqlclient/codec/types/TemporalTypes.h"

namespace Tessary::Platform::SqlClient::Codec {

bool IsValidByteLength(const TypeInfo& t, std::uint32_t n)
{
    switch (t.Type) {
    case DataType::IntN: return n == 1 || n == 2 || n == 4 || n == 8;
    case DataType::BitN: return n == 1;
    case DataType::FloatN: return n == 4 || n == 8;
    case DataType::MoneyN: return n == 4 || n == 8;
    case DataType::DateTimeN: return n == 4 || n == 8;
    case DataType::Guid: return n == 16;
    case DataType::DecimalN:
    case DataType::NumericN: return n == 5 || n == 9 || n == 13 || n == 17;
    case DataType::DateN: return n == 3;
    case DataType::TimeN: return n == TimeLength(t.Scale);
    case DataType::DateTime2N: return n == TimeLength(t.Scale) + 3;
    case DataType::DateTimeOffsetN: return n == TimeLength(t.Scale) + 5;
    default: return false;
    }
}

std::size_t TypeInfo::FixedLength() const
{
    switch (Type) {
    case DataType::Null: return 0;
    case DataType::Int1: case DataType::Bit: return 1;
    case DataType::Int2: return 2;
    case DataType::Int4: case DataType::DateTime4: case DataType::Float4: case DataType::Money4: return 4;
    default: return 8;
    }
}

TypeInfo DecodeTypeInfo(TokenInput& in)
{
    TypeInfo t;
    t.Type = ToDataType(in.U8());
    switch (t.Type) {
    case DataType::Null: case DataType::Int1: case DataType::Bit: case DataType::Int2: case DataType::Int4:
    case DataType::DateTime4: case DataType::Float4: case DataType::Money: case DataType::DateTime:
    case DataType::Float8: case DataType::Money4: case DataType::Int8:
        t.Framing = ValueFraming::Fixed;
        t.MaxLength = std::uint32_t(t.FixedLength());
        break;
    case DataType::Guid: case DataType::IntN: case DataType::BitN: case DataType::FloatN: case DataType::MoneyN:
    case DataType::DateTimeN:
        t.Framing = ValueFraming::ByteLength;
        t.MaxLength = in.U8();
        if (!IsValidByteLength(t, t.MaxLength))
            ThrowProtocol("a column's TYPE_INFO gives a length its type can not have");
        break;
    case DataType::DecimalN: case DataType::NumericN:
        t.Framing = ValueFraming::ByteLength;
        t.MaxLength = in.U8();
        t.Precision = in.U8();
        t.Scale = in.U8();
        if (t.MaxLength > 17 || t.Precision < 1 || t.Precision > 38 || t.Scale > t.Precision)
            ThrowProtocol("a decimal column has an impossible precision or scale");
        break;
    case DataType::DateN:
        t.Framing = ValueFraming::ByteLength;
        t.MaxLength = 3;
        break;
    case DataType::TimeN: case DataType::DateTime2N: case DataType::DateTimeOffsetN:
        t.Framing = ValueFraming::ByteLength;
        t.Scale = in.U8();
        t.MaxLength = std::uint32_t(TimeLength(t.Scale)) + (t.Type == DataType::TimeN ? 0 : t.Type == DataType::DateTime2N ? 3 : 5);
        break;
    case DataType::BigVarBinary: case DataType::BigBinary:
        t.MaxLength = in.U16();
        t.Framing = t.MaxLength == 0xFFFF ? ValueFraming::Plp : ValueFraming::UShortLength;
        if (t.Type == DataType::BigBinary && t.Framing == ValueFraming::Plp)
            ThrowProtocol("a binary column claims the (max) length");
        break;
    case DataType::BigVarChar: case DataType::BigChar: case DataType::NVarChar: case DataType::NChar: {
        t.MaxLength = in.U16();
        std::uint8_t c[5];
        in.Read(c, 5);
        t.Collation = Collation::Decode(std::span<const std::uint8_t, 5>(c, 5));
        t.Framing = t.MaxLength == 0xFFFF ? ValueFraming::Plp : ValueFraming::UShortLength;
        if ((t.Type == DataType::BigChar || t.Type == DataType::NChar) && t.Framing == ValueFraming::Plp)
            ThrowProtocol("a char column claims the (max) length");
        break;
    }
    case DataType::Xml:
        t.Framing = ValueFraming::Plp;
        t.MaxLength = 0xFFFF;
        if (in.U8() != 0) {
            in.BVarChar();
            in.BVarChar();
            in.UsVarChar();
        }
        break;
    case DataType::Udt:
        t.Framing = ValueFraming::Plp;
        t.MaxLength = in.U16();
        in.BVarChar(); // database
        {
            const QString schema = in.BVarChar();
            const QString name = in.BVarChar();
            t.UdtTypeName = schema.isEmpty() ? name : schema + u'.' + name;
        }
        in.UsVarChar(); // assembly-qualified name
        break;
    case DataType::Text: case DataType::NText: case DataType::Image:
        t.Framing = ValueFraming::TextPointer;
        t.MaxLength = in.U32();
        if (t.Type != DataType::Image) {
            std::uint8_t c[5];
            in.Read(c, 5);
            t.Collation = Collation::Decode(std::span<const std::uint8_t, 5>(c, 5));
        }
        break;
    case DataType::Variant:
        t.Framing = ValueFraming::LongLength;
        t.MaxLength = in.U32();
        break;
    }
    return t;
}

QString DataTypeName(const TypeInfo& t, std::uint32_t userType)
{
    switch (t.Type) {
    case DataType::Null: return QStringLiteral("null");
    case DataType::Int1: return QStringLiteral("tinyint");
    case DataType::Bit: case DataType::BitN: return QStringLiteral("bit");
    case DataType::Int2: return QStringLiteral("smallint");
    case DataType::Int4: return QStringLiteral("int");
    case DataType::Int8: return QStringLiteral("bigint");
    case DataType::IntN:
        return t.MaxLength == 1 ? QStringLiteral("tinyint") : t.MaxLength == 2 ? QStringLiteral("smallint")
             : t.MaxLength == 4 ? QStringLiteral("int") : QStringLiteral("bigint");
    case DataType::Float4: return QStringLiteral("real");
    case DataType::Float8: return QStringLiteral("float");
    case DataType::FloatN: return t.MaxLength == 4 ? QStringLiteral("real") : QStringLiteral("float");
    case DataType::Money: return QStringLiteral("money");
    case DataType::Money4: return QStringLiteral("smallmoney");
    case DataType::MoneyN: return t.MaxLength == 4 ? QStringLiteral("smallmoney") : QStringLiteral("money");
    case DataType::DateTime: return QStringLiteral("datetime");
    case DataType::DateTime4: return QStringLiteral("smalldatetime");
    case DataType::DateTimeN: return t.MaxLength == 4 ? QStringLiteral("smalldatetime") : QStringLiteral("datetime");
    case DataType::DecimalN: return QStringLiteral("decimal");
    case DataType::NumericN: return QStringLiteral("numeric");
    case DataType::Guid: return QStringLiteral("uniqueidentifier");
    case DataType::DateN: return QStringLiteral("date");
    case DataType::TimeN: return QStringLiteral("time");
    case DataType::DateTime2N: return QStringLiteral("datetime2");
    case DataType::DateTimeOffsetN: return QStringLiteral("datetimeoffset");
    case DataType::BigVarBinary: return QStringLiteral("varbinary");
    case DataType::BigBinary: return userType == 80 ? QStringLiteral("timestamp") : QStringLiteral("binary");
    case DataType::BigVarChar: return QStringLiteral("varchar");
    case DataType::BigChar: return QStringLiteral("char");
    case DataType::NVarChar: return QStringLiteral("nvarchar");
    case DataType::NChar: return QStringLiteral("nchar");
    case DataType::Xml: return QStringLiteral("xml");
    case DataType::Udt: return t.UdtTypeName;
    case DataType::Text: return QStringLiteral("text");
    case DataType::NText: return QStringLiteral("ntext");
    case DataType::Image: return QStringLiteral("image");
    case DataType::Variant: return QStringLiteral("sql_variant");
    }
    return {};
}

} // namespace Tessary::Platform::SqlClient::Codec
