#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Tessary::Platform::SqlClient {

// Where one column's value lies in its row's bytes; a NULL has no bytes.
struct SqlValueSlot {
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
    bool Null = true;
};

// The current row's value bytes, every column's in column order and without length prefixes,
// with one slot per column. Valid until the next Read.
struct SqlRowBytes {
    std::span<const std::byte> Data;
    std::span<const SqlValueSlot> Slots;
    // The row's token body as the server sent it (an NBCROW's NULL bitmap, then every value with
    // its length prefix) when the whole row lay in one packet; empty otherwise. Two rows of one
    // token type whose columns are described identically hold equal values when these bytes are
    // equal, so a whole row can be compared at once.
    std::span<const std::byte> Wire;
    bool Nbc = false;
};

} // namespace Tessary::Platform::SqlClient
