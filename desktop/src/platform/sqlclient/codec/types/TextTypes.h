#pragma once

#include "platform/sqlclient/codec/types/TypeInfo.h"

#include <QString>

#include <span>

namespace Tessary::Platform::SqlClient::Codec {

bool IsTextType(DataType type);
// char/varchar/text: bytes in the code page of the collation.
bool IsCodePageText(DataType type);
// nchar/nvarchar/ntext/xml as UTF-16LE (an odd trailing byte is a protocol failure);
// char/varchar/text by the code page of the collation.
QString DecodeText(const TypeInfo& type, std::span<const std::uint8_t> bytes);

} // namespace Tessary::Platform::SqlClient::Codec
