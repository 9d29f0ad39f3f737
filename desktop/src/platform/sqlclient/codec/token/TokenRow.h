#pragma once

#include "platform/sqlclient/codec/TokenInput.h"
#include "platform/sqlclient/codec/token/TokenColMetaData.h"
#include "platform/sqlclient/SqlRowBytes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Tessary::Platform::SqlClient::Codec {

// The values of the current row: one byte buffer reused from row to row and a slot per column,
// so decoding a row allocates nothing once the buffer has grown.
struct RowBuffer {
    using Slot = SqlValueSlot;
    std::vector<std::uint8_t> Data;
    std::vector<Slot> Slots;

    std::span<const std::uint8_t> Bytes(std::size_t column) const
    {
        const Slot& s = Slots[column];
        return std::span<const std::uint8_t>(Data.data() + s.Offset, s.Length);
    }
};

// MS-TDS 2.2.7.19 ROW: every column's value in order.
void DecodeRow(TokenInput& in, const std::vector<ColumnMetaData>& columns, RowBuffer& row);
// MS-TDS 2.2.7.15 NBCROW: a NULL bitmap (one bit per column, least significant first), then the
// values of the columns that are not NULL.
void DecodeNbcRow(TokenInput& in, const std::vector<ColumnMetaData>& columns, RowBuffer& row);

} // namespace Tessary::Platform::SqlClient::Codec
