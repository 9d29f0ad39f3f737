#include "platform/sqlclient/SqlValues.h"

#include "platform/sqlclient/QtPrinting.h"

#include <gtest/gtest.h>

using namespace Tessary::Platform::SqlClient;

TEST(Values, DateTimeTicksRoundTripThroughCalendarParts)
{
    const DateParts cases[] = {
        {1, 1, 1, 0, 0, 0, 0},        {1900, 1, 1, 0, 0, 0, 0},       {2000, 2, 29, 23, 59, 59, 9999999},
        {1970, 1, 1, 0, 0, 0, 0},     {9999, 12, 31, 23, 59, 59, 9999999}, {2024, 3, 1, 12, 30, 0, 1234500},
    };
    for (const DateParts& p : cases) {
        const DateTime t = DateTime::FromParts(p);
        EXPECT_EQ(t.Parts(), p);
    }
    EXPECT_EQ(DateTime::FromParts({1, 1, 1}).Ticks, 0);
    EXPECT_EQ(DateTime::FromParts({1970, 1, 1}).Ticks, 621355968000000000LL);
    EXPECT_EQ(DateTime::FromParts({2024, 3, 1, 12, 30, 0, 1234500}).ToString(),
              QStringLiteral("2024-03-01 12:30:00.1234500"));
}

TEST(Values, DecimalTextKeepsScaleAndSign)
{
    struct Case {
        SqlDecimal Value;
        const char* Text;
    };
    const Case cases[] = {
        {{1250, 0, 5, 2, false}, "-12.50"},
        {{5, 0, 3, 3, true}, "0.005"},
        {{0, 0, 1, 0, false}, "0"},
        {{0x098A223FFFFFFFFFULL, 0x4B3B4CA85A86C47AULL, 38, 0, true}, "99999999999999999999999999999999999999"},
        {{0x098A223FFFFFFFFFULL, 0x4B3B4CA85A86C47AULL, 38, 38, true}, "0.99999999999999999999999999999999999999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Value.ToString(), QString::fromLatin1(c.Text));
    EXPECT_EQ(SqlMoney{-922337203685477580LL * 10 - 8}.ToString(), QStringLiteral("-922337203685477.5808"));
}

TEST(Values, GuidTextReadsTheWireOrder)
{
    Guid g{{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}};
    EXPECT_EQ(g.ToString(), QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"));
}
