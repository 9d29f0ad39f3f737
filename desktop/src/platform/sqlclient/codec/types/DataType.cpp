#include "platform/sqlclient/codec/types/DataType.h"

#include "platform/sqlclient/codec/ByteReader.h"

namespace Tessary::Platform::SqlClient::Codec {

DataType ToDataType(std::uint8_t byte)
{
    switch (DataType(byte)) {
    case DataType::Null: case DataType::Int1: case DataType::Bit: case DataType::Int2: case DataType::Int4:
    case DataType::DateTime4: case DataType::Float4: case DataType::Money: case DataType::DateTime:
    case DataType::Float8: case DataType::Money4: case DataType::Int8: case DataType::Guid: case DataType::IntN:
    case DataType::BitN: case DataType::DecimalN: case DataType::NumericN: case DataType::FloatN:
    case DataType::MoneyN: case DataType::DateTimeN: case DataType::DateN: case DataType::TimeN:
    case DataType::DateTime2N: case DataType::DateTimeOffsetN: case DataType::BigVarBinary:
    case DataType::BigVarChar: case DataType::BigBinary: case DataType::BigChar: case DataType::NVarChar:
    case DataType::NChar: case DataType::Xml: case DataType::Udt: case DataType::Text: case DataType::Image:
    case DataType::NText: case DataType::Variant:
        return DataType(byte);
    }
    ThrowProtocol("a column has a data type this client does not know");
}

} // namespace Tessary::Platform::SqlClient::Codec
