#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

namespace Tessary::Platform::SqlClient::Codec {

// A growable byte buffer whose new room is never zero-filled: every byte up to size() was
// written by its owner. Row values and received packets pass through it once per byte, so the
// fill a std::vector does on resize would be a second pass for nothing.
class ByteBuffer {
public:
    const std::uint8_t* data() const { return m_data.get(); }
    std::uint8_t* data() { return m_data.get(); }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    void clear() { m_size = 0; }

    // At least n writable bytes past the end; they count once Commit says how many were written.
    std::uint8_t* Room(std::size_t n)
    {
        if (m_capacity - m_size < n) [[unlikely]]
            Grow(n);
        return m_data.get() + m_size;
    }
    void Commit(std::size_t n) { m_size += n; }
    // n bytes appended for the caller to write.
    std::uint8_t* Extend(std::size_t n)
    {
        std::uint8_t* at = Room(n);
        m_size += n;
        return at;
    }
    void Append(const std::uint8_t* bytes, std::size_t n)
    {
        if (n != 0) // memcpy's pointers must be valid even for no bytes
            std::memcpy(Extend(n), bytes, n);
    }
    // Append, growing to no more than `ceiling` bytes when they are enough: a value whose length
    // is announced ends in a buffer of its size, not in one up to twice as large.
    void AppendWithin(const std::uint8_t* bytes, std::size_t n, std::size_t ceiling)
    {
        if (n == 0)
            return;
        if (m_capacity - m_size < n) [[unlikely]]
            Grow(n, ceiling);
        std::memcpy(m_data.get() + m_size, bytes, n);
        m_size += n;
    }
    // Sets the size to n bytes, all of which the caller has written (n <= capacity()).
    void SetSize(std::size_t n) { m_size = n; }
    // Drops the first n bytes, moving the rest to the front.
    void DropFront(std::size_t n)
    {
        if (n < m_size)
            std::memmove(m_data.get(), m_data.get() + n, m_size - n);
        m_size = n < m_size ? m_size - n : 0;
    }

private:
    void Grow(std::size_t n, std::size_t ceiling = SIZE_MAX)
    {
        std::size_t capacity = m_capacity < 256 ? 256 : m_capacity * 2;
        while (capacity - m_size < n)
            capacity *= 2;
        // Once the ceiling is less than two doublings away, go to it straight: one copy fewer.
        if (capacity > ceiling / 2 && ceiling >= m_size && ceiling - m_size >= n)
            capacity = ceiling;
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        if (m_size != 0)
            std::memcpy(grown.get(), m_data.get(), m_size);
        m_data = std::move(grown);
        m_capacity = capacity;
    }

    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace Tessary::Platform::SqlClient::Codec
