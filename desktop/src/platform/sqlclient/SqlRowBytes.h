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
};

} // namespace Tessary::Platform::SqlClient
