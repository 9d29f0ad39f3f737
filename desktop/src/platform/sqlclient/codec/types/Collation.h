#pragma once

#include "platform/sqlclient/codec/ByteWriter.h"

#include <QString>

#include <cstdint>
#include <span>

namespace Tessary::Platform::SqlClient::Codec {

// MS-TDS 2.2.5.1.2 collation: LCID (20 bits), flags (8 bits, UTF-8 at bit 26 of the DWORD),
// version (4 bits), then SortId. A non-zero SortId is a SQL collation whose code page the SortId
// decides; otherwise the LCID decides.
struct Collation {
    std::uint32_t Info = 0;
    std::uint8_t SortId = 0;

    std::uint32_t Lcid() const { return Info & 0xFFFFF; }
    bool IsUtf8() const { return (Info & (1u << 26)) != 0; }
    // The Windows code page of char/varchar data: 65001 for UTF-8 collations, 0 when unknown.
    std::uint32_t CodePage() const;

    static Collation Decode(std::span<const std::uint8_t, 5> bytes);
    void Encode(ByteWriter& w) const;
    bool operator==(const Collation&) const = default;
};

// Decodes single-byte and double-byte text of a Windows code page (and UTF-8). Single-byte pages
// go through a table built once from iconv; double-byte ones and malformed UTF-8 through iconv
// itself, keeping the bytes it can not decode as SqlText.h says.
QString DecodeCodePage(std::uint32_t codePage, const std::uint8_t* data, std::size_t n);

} // namespace Tessary::Platform::SqlClient::Codec
