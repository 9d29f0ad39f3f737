#pragma once

#include "platform/sqlclient/codec/ByteBuffer.h"
#include "platform/sqlclient/codec/TokenInput.h"
#include "platform/sqlclient/codec/token/TokenColMetaData.h"
#include "platform/sqlclient/codec/types/ValuePlan.h"
#include "platform/sqlclient/SqlRowBytes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Tessary::Platform::SqlClient::Codec {

// The values of the current row: one byte buffer reused from row to row and a slot per column,
// so decoding a row allocates nothing once the buffer has grown.
struct RowBuffer {
    using Slot = SqlValueSlot;
    ByteBuffer Data;
    std::vector<Slot> Slots;
    // The token body in the packet when the row was read in place there (see SqlRowBytes::Wire).
    std::span<const std::uint8_t> Wire;
    bool Nbc = false;
    // All of the above as one view, brought up to date by every decoded row: a reader hands out
    // its address once rather than the row's bytes every row.
    SqlRowBytes View;

    void Publish()
    {
        View = SqlRowBytes{std::as_bytes(std::span<const std::uint8_t>(Data.data(), Data.size())),
                           std::span<const Slot>(Slots), std::as_bytes(Wire), Nbc};
    }

    std::span<const std::uint8_t> Bytes(std::size_t column) const
    {
        const Slot& s = Slots[column];
        return std::span<const std::uint8_t>(Data.data() + s.Offset, s.Length);
    }
};

// How to read the rows of one result set, made once per COLMETADATA.
struct RowPlan {
    std::vector<ValuePlan> Values;
    // Every column has a bounded size: a whole row can be read in place from one chunk.
    bool Bounded = false;
    std::size_t MaxRowWireBytes = 0; // a ROW body at its largest (an NBCROW's adds its bitmap)
    std::size_t MaxValueBytes = 0;   // the row's value bytes at their largest
    std::size_t BitmapBytes = 0;     // an NBCROW's NULL bitmap
};

RowPlan PlanRow(const std::vector<ColumnMetaData>& columns);

// MS-TDS 2.2.7.19 ROW: every column's value in order.
void DecodeRow(TokenInput& in, const RowPlan& plan, RowBuffer& row);
// MS-TDS 2.2.7.15 NBCROW: a NULL bitmap (one bit per column, least significant first), then the
// values of the columns that are not NULL.
void DecodeNbcRow(TokenInput& in, const RowPlan& plan, RowBuffer& row);

} // namespace Tessary::Platform::SqlClient::Codec
