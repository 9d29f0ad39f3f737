#pragma once

#include "platform/sqlclient/codec/ByteBuffer.h"
#include "platform/sqlclient/codec/ByteReader.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace Tessary::Platform::SqlClient::Codec {

// The bytes of one response as the token decoder pulls them: packet payloads one after the other
// (a token may span packets). Reads inside the current chunk are inline; Refill fetches the next
// chunk. Running out of bytes inside a token is a protocol failure.
class TokenInput {
public:
    virtual ~TokenInput() = default;

    // True when no byte is left in the response (may fetch the next chunk to find out).
    bool AtEnd()
    {
        while (m_cur == m_end)
            if (!Refill())
                return true;
        return false;
    }
    std::uint8_t U8()
    {
        if (m_cur == m_end) [[unlikely]]
            Fill();
        return *m_cur++;
    }
    std::uint16_t U16() { std::uint16_t v; Read(&v, 2); return v; }
    std::uint32_t U32() { std::uint32_t v; Read(&v, 4); return v; }
    std::uint64_t U64() { std::uint64_t v; Read(&v, 8); return v; }
    void Read(void* out, std::size_t n)
    {
        if (std::size_t(m_end - m_cur) >= n) [[likely]] {
            if (n != 0) // memcpy's pointers must be valid even for no bytes
                std::memcpy(out, m_cur, n);
            m_cur += n;
            return;
        }
        ReadSlow(static_cast<std::uint8_t*>(out), n);
    }
    // Appends n bytes to out.
    void AppendTo(std::vector<std::uint8_t>& out, std::size_t n);
    void AppendTo(ByteBuffer& out, std::size_t n);
    // AppendTo, the buffer growing to no more than `ceiling` bytes where they hold the value.
    void AppendTo(ByteBuffer& out, std::size_t n, std::size_t ceiling);
    // The unread bytes of the current chunk, for decoders that read a whole token in place when
    // it lies inside it; Consume moves past what they read.
    const std::uint8_t* ChunkData() const { return m_cur; }
    std::size_t ChunkLeft() const { return std::size_t(m_end - m_cur); }
    void Consume(std::size_t n) { m_cur += n; }
    void Skip(std::size_t n);
    QString Utf16(std::size_t chars)
    {
        QString text(qsizetype(chars), Qt::Uninitialized);
        Read(text.data(), chars * 2);
        return text;
    }
    QString BVarChar() { return Utf16(U8()); }
    QString UsVarChar() { return Utf16(U16()); }
    // Reads a length-prefixed token body whole (bounded by the caller).
    std::vector<std::uint8_t> Take(std::size_t n)
    {
        std::vector<std::uint8_t> body;
        AppendTo(body, n);
        return body;
    }

protected:
    // Points m_cur/m_end at the next chunk; false when the response has no more bytes.
    virtual bool Refill() = 0;
    const std::uint8_t* m_cur = nullptr;
    const std::uint8_t* m_end = nullptr;

private:
    void Fill()
    {
        if (AtEnd())
            ThrowProtocol("the response ended inside a token");
    }
    void ReadSlow(std::uint8_t* out, std::size_t n);
};

// A whole response held in memory (tests, fuzzing).
class SpanInput final : public TokenInput {
public:
    explicit SpanInput(std::span<const std::uint8_t> bytes)
    {
        m_cur = bytes.data();
        m_end = bytes.data() + bytes.size();
    }

protected:
    bool Refill() override { return false; }
};

} // namespace Tessary::Platform::SqlClient::Codec
