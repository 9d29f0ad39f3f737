#include "engine/DataValues.h"
#include "engine/SqlRowReader.h"

#include "engine/QStringPrinting.h"

#include <gtest/gtest.h>

using namespace Tessary::Rowsmith;
namespace Client = Tessary::Platform::SqlClient;

namespace {

TEST(SqlRowReaderTest, ClientValuesBecomeTheEngineForms)
{
    Client::SqlDecimal big;
    big.Low = 0;
    big.High = 1; // 2^64
    big.Scale = 2;
    big.Positive = false;
    EXPECT_EQ(DataValues::Display(SqlRowReader::ToDataValue(big)), QStringLiteral("-184467440737095516.16"));

    Client::DateTimeOffset local;
    local.Ticks = 10 * Client::TicksPerMinute;
    local.OffsetMinutes = 60;
    const auto offset = std::get<DateTimeOffsetValue>(SqlRowReader::ToDataValue(local));
    EXPECT_EQ(offset.UtcTicks, -50 * TicksPerMinute);
    EXPECT_EQ(offset.LocalTicks(), local.Ticks);

    Client::Guid guid;
    guid.Bytes[0] = 0x78;
    EXPECT_EQ(DataValues::Display(SqlRowReader::ToDataValue(guid)), QStringLiteral("00000078-0000-0000-0000-000000000000"));
    EXPECT_TRUE(std::holds_alternative<qint16>(SqlRowReader::ToDataValue(std::int16_t(5))));
    EXPECT_TRUE(IsNull(SqlRowReader::ToDataValue(std::monostate{})));
    EXPECT_EQ(std::get<DateTimeValue>(SqlRowReader::ToDataValue(Client::DateTime{42})).Ticks, 42);
}

} // namespace
