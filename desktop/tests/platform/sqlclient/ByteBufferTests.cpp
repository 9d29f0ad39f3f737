// A value whose length is announced grows the row buffer to that length, not to the next power of
// two: a 256 MB value must not hold 512 MB, nor two copies while it grows past half of it.
#include "platform/sqlclient/codec/ByteBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using Tessary::Platform::SqlClient::Codec::ByteBuffer;

TEST(ByteBufferTest, AppendsWithinACeilingEndAtItAndKeepEveryByte)
{
    struct Case {
        const char* name;
        std::size_t before, value, piece, slack;
    };
    const Case cases[] = {
        {"just past a power of two", 4, (1u << 20) + 1, 4096, 65536},
        {"exactly a power of two after a short column", 4, 1u << 20, 32760, 65536},
        {"in one piece", 0, 300'000, 300'000, 0},
        {"pieces that do not divide it", 9, 777'777, 5000, 1},
    };
    for (const Case& c : cases) {
        ByteBuffer buffer;
        std::vector<std::uint8_t> expected;
        for (std::size_t i = 0; i < c.before; ++i)
            expected.push_back(std::uint8_t(i + 100));
        buffer.Append(expected.data(), expected.size());
        const std::size_t ceiling = buffer.size() + c.value + c.slack;
        std::vector<std::uint8_t> piece(c.piece);
        for (std::size_t at = 0; at < c.value; at += c.piece) {
            const std::size_t n = std::min(c.piece, c.value - at);
            for (std::size_t i = 0; i < n; ++i)
                piece[i] = std::uint8_t((at + i) * 31);
            buffer.AppendWithin(piece.data(), n, ceiling);
            expected.insert(expected.end(), piece.begin(), piece.begin() + std::ptrdiff_t(n));
        }
        EXPECT_LE(buffer.capacity(), ceiling) << c.name;
        ASSERT_EQ(buffer.size(), expected.size()) << c.name;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.data())) << c.name;
    }
}

TEST(ByteBufferTest, AValueLongerThanItsCeilingStillGrowsToHoldIt)
{
    ByteBuffer buffer;
    const std::vector<std::uint8_t> piece(1000, 7);
    for (int i = 0; i < 10; ++i)
        buffer.AppendWithin(piece.data(), piece.size(), 2500);
    EXPECT_EQ(buffer.size(), 10'000u);
    EXPECT_GE(buffer.capacity(), 10'000u);
    EXPECT_EQ(buffer.data()[9'999], 7);
}
