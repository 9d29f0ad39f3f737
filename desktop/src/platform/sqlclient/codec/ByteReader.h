#pragma once

#include "platform/sqlclient/SqlException.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <span>

namespace Tessary::Platform::SqlClient::Codec {

[[noreturn]] void ThrowProtocol(const char* what);

// Bounds-checked little-endian reads over a span of server bytes; running past the end is a
// protocol failure.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t Remaining() const { return m_bytes.size() - m_pos; }
    std::size_t Position() const { return m_pos; }
    bool AtEnd() const { return m_pos == m_bytes.size(); }

    std::uint8_t U8() { Need(1); return m_bytes[m_pos++]; }
    std::uint16_t U16() { std::uint16_t v; Copy(&v, 2); return v; }
    std::uint32_t U32() { std::uint32_t v; Copy(&v, 4); return v; }
    std::uint64_t U64() { std::uint64_t v; Copy(&v, 8); return v; }
    std::uint16_t U16BE() { Need(2); const std::uint16_t v = std::uint16_t(m_bytes[m_pos] << 8 | m_bytes[m_pos + 1]); m_pos += 2; return v; }
    std::uint32_t U32BE() { const std::uint32_t hi = U16BE(); return hi << 16 | U16BE(); }
    std::span<const std::uint8_t> Take(std::size_t n) { Need(n); auto s = m_bytes.subspan(m_pos, n); m_pos += n; return s; }
    void Skip(std::size_t n) { Need(n); m_pos += n; }
    QString Utf16(std::size_t chars)
    {
        const auto s = Take(chars * 2);
        if (chars == 0)
            return QString();
        QString text(qsizetype(chars), Qt::Uninitialized);
        std::memcpy(text.data(), s.data(), s.size());
        return text;
    }
    QString BVarChar() { return Utf16(U8()); }
    QString UsVarChar() { return Utf16(U16()); }

private:
    void Need(std::size_t n) const
    {
        if (n > Remaining())
            ThrowProtocol("a field runs past the end of its token");
    }
    void Copy(void* out, std::size_t n) { Need(n); std::memcpy(out, m_bytes.data() + m_pos, n); m_pos += n; }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

} // namespace Tessary::Platform::SqlClient::Codec
