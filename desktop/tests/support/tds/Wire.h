#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <stdexcept>

// Little-endian byte building and reading for the server's own TDS codec (MS-TDS 2.2: every integer
// is little-endian unless a structure says otherwise; the packet header and PRELOGIN are big-endian).
namespace Tessary::Tests::Tds {

// A client message the server cannot read; the session answers it by closing the connection.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The connection ended as a test meant it to, or the client left: nothing worth reporting.
class ConnectionEnded : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

class WireWriter {
public:
    QByteArray& Bytes() { return m_bytes; }
    int Size() const { return static_cast<int>(m_bytes.size()); }

    void U8(std::uint8_t v) { m_bytes.append(static_cast<char>(v)); }
    void U16(std::uint16_t v) { Le(v, 2); }
    void U32(std::uint32_t v) { Le(v, 4); }
    void U64(std::uint64_t v) { Le(v, 8); }
    void Le(std::uint64_t v, int bytes)
    {
        char buf[8];
        for (int i = 0; i < bytes; ++i)
            buf[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        m_bytes.append(buf, bytes);
    }
    void U16Be(std::uint16_t v) { U8(v >> 8); U8(v & 0xFF); }
    void U32Be(std::uint32_t v) { U16Be(v >> 16); U16Be(v & 0xFFFF); }
    void Raw(const QByteArray& b) { m_bytes.append(b); }
    void Utf16(const QString& s) { m_bytes.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); }
    // B_VARCHAR: one byte of UTF-16 units, then the text.
    void BVarChar(const QString& s) { U8(static_cast<std::uint8_t>(s.size())); Utf16(s); }
    // US_VARCHAR: two bytes of UTF-16 units, then the text.
    void UsVarChar(const QString& s) { U16(static_cast<std::uint16_t>(s.size())); Utf16(s); }
    void BVarByte(const QByteArray& b) { U8(static_cast<std::uint8_t>(b.size())); Raw(b); }
    // Overwrites a little-endian u16 written earlier (token lengths known only at the end).
    void PatchU16(int at, std::uint16_t v)
    {
        m_bytes[at] = static_cast<char>(v & 0xFF);
        m_bytes[at + 1] = static_cast<char>(v >> 8);
    }
    void PatchU32(int at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }

private:
    QByteArray m_bytes;
};

class WireReader {
public:
    explicit WireReader(const QByteArray& bytes, int start = 0) : m_bytes(bytes), m_pos(start) {}

    int Pos() const { return m_pos; }
    int Remaining() const { return static_cast<int>(m_bytes.size()) - m_pos; }
    void Seek(int pos)
    {
        if (pos < 0 || pos > m_bytes.size())
            throw ProtocolError("offset outside the message");
        m_pos = pos;
    }
    void Need(int n) const
    {
        if (n < 0 || Remaining() < n)
            throw ProtocolError("message ends early");
    }
    std::uint8_t U8() { Need(1); return static_cast<std::uint8_t>(m_bytes[m_pos++]); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Le(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Le(4)); }
    std::uint64_t U64() { return Le(8); }
    std::uint64_t Le(int bytes)
    {
        Need(bytes);
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t(static_cast<std::uint8_t>(m_bytes[m_pos + i])) << (8 * i);
        m_pos += bytes;
        return v;
    }
    std::uint16_t U16Be() { std::uint16_t hi = U8(); return static_cast<std::uint16_t>((hi << 8) | U8()); }
    QByteArray Raw(int n) { Need(n); QByteArray b = m_bytes.mid(m_pos, n); m_pos += n; return b; }
    QString Utf16(int units)
    {
        Need(units * 2);
        QString s(units, Qt::Uninitialized);
        std::memcpy(s.data(), m_bytes.constData() + m_pos, static_cast<std::size_t>(units) * 2);
        m_pos += units * 2;
        return s;
    }
    QString BVarChar() { return Utf16(U8()); }
    QString UsVarChar() { return Utf16(U16()); }

private:
    const QByteArray& m_bytes;
    int m_pos;
};

} // namespace Tessary::Tests::Tds
