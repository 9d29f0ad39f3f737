#include "platform/sqlclient/codec/types/TextTypes.h"

#include "platform/sqlclient/codec/ByteReader.h"

#include <cstring>

namespace Tessary::Platform::SqlClient::Codec {

bool IsTextType(DataType type)
{
    switch (type) {
    case DataType::BigVarChar: case DataType::BigChar: case DataType::Text:
    case DataType::NVarChar: case DataType::NChar: case DataType::NText: case DataType::Xml:
        return true;
    default:
        return false;
    }
}

bool IsCodePageText(DataType type)
{
    return type == DataType::BigVarChar || type == DataType::BigChar || type == DataType::Text;
}

QString DecodeText(const TypeInfo& type, std::span<const std::uint8_t> bytes)
{
    switch (type.Type) {
    case DataType::NVarChar: case DataType::NChar: case DataType::NText: case DataType::Xml: {
        if (bytes.size() % 2 != 0)
            ThrowProtocol("a Unicode value has an odd number of bytes");
        if (bytes.empty())
            return QString();
        QString text(qsizetype(bytes.size() / 2), Qt::Uninitialized);
        std::memcpy(text.data(), bytes.data(), bytes.size());
        if (type.Type == DataType::Xml && text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    default:
        return DecodeCodePage(type.Collation.CodePage(), bytes.data(), bytes.size());
    }
}

} // namespace Tessary::Platform::SqlClient::Codec
