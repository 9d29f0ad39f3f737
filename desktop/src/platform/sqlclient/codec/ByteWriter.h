#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Tessary::Platform::SqlClient::Codec {

using Bytes = std::vector<std::uint8_t>;

// Appends wire fields; TDS is little-endian except the packet header and PRELOGIN offsets.
class ByteWriter {
public:
    explicit ByteWriter(Bytes& out) : m_out(out) {}

    void U8(std::uint8_t v) { m_out.push_back(v); }
    void U16(std::uint16_t v) { Raw(&v, 2); }
    void U32(std::uint32_t v) { Raw(&v, 4); }
    void U64(std::uint64_t v) { Raw(&v, 8); }
    void U16BE(std::uint16_t v) { U8(std::uint8_t(v >> 8)); U8(std::uint8_t(v)); }
    void U32BE(std::uint32_t v) { U16BE(std::uint16_t(v >> 16)); U16BE(std::uint16_t(v)); }
    void Raw(const void* data, std::size_t n)
    {
        // Grown then copied, not insert(): g++ 12 misreads insert's reallocation as an overflow.
        if (n == 0)
            return;
        const std::size_t at = m_out.size();
        m_out.resize(at + n);
        std::memcpy(m_out.data() + at, data, n);
    }
    void Zeros(std::size_t n) { m_out.insert(m_out.end(), n, 0); }
    // UTF-16LE units without a length.
    void Utf16(QStringView text) { Raw(text.utf16(), std::size_t(text.size()) * 2); }
    // B_VARCHAR: one byte of length in characters.
    void BVarChar(QStringView text) { U8(std::uint8_t(text.size())); Utf16(text); }
    // US_VARCHAR: two bytes of length in characters.
    void UsVarChar(QStringView text) { U16(std::uint16_t(text.size())); Utf16(text); }
    // Overwrites four bytes at a position already written.
    void PatchU32(std::size_t at, std::uint32_t v) { std::memcpy(m_out.data() + at, &v, 4); }
    void PatchU16(std::size_t at, std::uint16_t v) { std::memcpy(m_out.data() + at, &v, 2); }
    std::size_t Size() const { return m_out.size(); }

private:
    Bytes& m_out;
};

} // namespace Tessary::Platform::SqlClient::Codec
