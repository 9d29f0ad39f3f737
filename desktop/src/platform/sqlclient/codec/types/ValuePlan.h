#pragma once

#include "platform/sqlclient/codec/ByteBuffer.h"
#include "platform/sqlclient/codec/TokenInput.h"
#include "platform/sqlclient/codec/types/TypeInfo.h"

#include <cstdint>

namespace Tessary::Platform::SqlClient::Codec {

// How to read one column's values (MS-TDS 2.2.4.2.1), worked out once from its TYPE_INFO: the
// framing and every length rule, so a row reads without asking the type again per value.
struct ValuePlan {
    ValueFraming Framing = ValueFraming::Fixed;
    bool AlwaysNull = false;    // the null type: no bytes, never a value
    std::uint32_t Length = 0;   // Fixed: the length; ByteLength: the longest valid; UShortLength: the column's maximum
    std::uint64_t ValidLengths[4] = {}; // ByteLength: bit n set when a length byte of n is valid
    // The most bytes a value takes on the wire, length prefix included; 0 for PLP, text pointer
    // and sql_variant values, whose size only the value says.
    std::uint32_t MaxWireBytes = 0;

    bool AcceptsByteLength(std::uint8_t n) const { return (ValidLengths[n >> 6] >> (n & 63)) & 1; }
    bool Bounded() const { return Framing == ValueFraming::Fixed || Framing == ValueFraming::ByteLength || Framing == ValueFraming::UShortLength; }
};

ValuePlan PlanValue(const TypeInfo& type);

// Reads one value and appends its bytes to out (PLP chunks joined); false for NULL. Lengths that
// break the column's rules are protocol failures.
bool ReadValue(TokenInput& in, const ValuePlan& plan, ByteBuffer& out);

} // namespace Tessary::Platform::SqlClient::Codec
