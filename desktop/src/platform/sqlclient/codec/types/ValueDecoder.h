#pragma once

#include "platform/sqlclient/SqlValues.h"
#include "platform/sqlclient/codec/types/TypeInfo.h"

#include <span>

namespace Tessary::Platform::SqlClient::Codec {

// The natural value of a non-NULL value's bytes: integers by their width, money as a scale-4
// decimal, date as DateTime, text as QString, binary kinds as QByteArray, sql_variant as its
// base type's value.
SqlValue DecodeValue(const TypeInfo& type, std::span<const std::uint8_t> bytes);

// sql_variant (MS-TDS 2.2.5.5.4): base type byte, property byte count, properties, value.
// Gives the base type's TYPE_INFO and the value's bytes.
struct VariantParts {
    TypeInfo Base;
    std::span<const std::uint8_t> Value;
};
VariantParts SplitVariant(std::span<const std::uint8_t> bytes);

} // namespace Tessary::Platform::SqlClient::Codec
