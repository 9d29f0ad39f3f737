#include "support/tds/Column.h"
#include "support/tds/Wire.h"

#include <gtest/gtest.h>

using namespace Tessary::Tests::Tds;

namespace {

struct ValueCase {
    const char* name;
    Column column;
    Value value;
    const char* hex; // the ROW bytes of the value, length prefix included
};

std::string Encoded(const Column& c, const Value& v)
{
    WireWriter w;
    c.EncodeValue(w, v);
    return w.Bytes().toHex().toStdString();
}

} // namespace

class ValueBytes : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueBytes, EncodeAsMsTdsLaysThemOut)
{
    EXPECT_EQ(Encoded(GetParam().column, GetParam().value), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueBytes, testing::Values(
    ValueCase{"IntNNull", Column::Int("x").Nullable(), nullptr, "00"},
    ValueCase{"IntNNegative", Column::BigInt("x").Nullable(), -2, "08feffffffffffffff"},
    ValueCase{"DecimalSignAndMagnitude", Column::Decimal("x", 18, 2), "-1.5", "0900" "9600000000000000"},
    ValueCase{"Decimal38UsesSixteenBytes", Column::Decimal("x", 38, 0), "18446744073709551616",
              "1101" "0000000000000000" "0100000000000000"},
    ValueCase{"MoneyHighHalfFirst", Column::Money("x"), "-0.0001", "ffffffff" "ffffffff"},
    ValueCase{"MoneyOfFourBillionUnits", Column::Money("x"), "429496.7296", "01000000" "00000000"},
    ValueCase{"Time7InFiveBytes", Column::Time("x", 7), "00:00:01.0000001", "05" "8196980000"},
    ValueCase{"Time0InThreeBytes", Column::Time("x", 0), "00:01:00", "03" "3c0000"},
    ValueCase{"DateFromYearOne", Column::Date("x"), "0001-01-02", "03" "010000"},
    ValueCase{"DateTime2Scale3", Column::DateTime2("x", 3), "0001-01-01 00:00:00.001", "07" "01000000" "000000"},
    ValueCase{"DateTimeOffsetKeepsUtcAndOffset", Column::DateTimeOffset("x", 0), "0001-01-02 01:00:00 +01:00",
              "08" "000000" "010000" "3c00"},
    ValueCase{"DateTimeTicksOf300ths", Column::DateTime("x"), "1900-01-02 00:00:01.000", "01000000" "2c010000"},
    ValueCase{"DateTimeBefore1900IsNegative", Column::DateTime("x"), "1899-12-31 00:00:00", "ffffffff" "00000000"},
    ValueCase{"SmallDateTimeMinutes", Column::SmallDateTime("x"), "1900-01-02 00:02", "0100" "0200"},
    ValueCase{"GuidFirstGroupsLittleEndian", Column::UniqueIdentifier("x"), "00112233-4455-6677-8899-AABBCCDDEEFF",
              "10" "33221100" "5544" "7766" "8899aabbccddeeff"},
    ValueCase{"NVarCharUtf16", Column::NVarChar("x", 4), u"é€", "0400" "e900ac20"},
    ValueCase{"NVarCharNull", Column::NVarChar("x", 4), nullptr, "ffff"},
    ValueCase{"VarCharInCp1252", Column::VarChar("x", 4), u"é€", "0200" "e980"},
    ValueCase{"VarCharInCp1251", Column::VarChar("x", 4, Collation::CyrillicGeneralCiAs()), u"Жж", "0200" "c6e6"},
    ValueCase{"VarCharInUtf8", Column::VarChar("x", 4, Collation::Latin1General100CiAsScUtf8()), u"é", "0200" "c3a9"},
    ValueCase{"BinaryPadsWithZeros", Column::Binary("x", 3), Value::Bytes("\x01"), "0300" "010000"},
    ValueCase{"NVarCharMaxAsPlp", Column::NVarChar("x", Column::Max), "ab", "0400000000000000" "04000000" "61006200" "00000000"},
    ValueCase{"PlpNull", Column::VarBinary("x", Column::Max), nullptr, "ffffffffffffffff"},
    ValueCase{"VariantIntNoProperties", Column::Variant("x"), Value::Variant(Column::Int("b"), 1), "06000000" "3800" "01000000"},
    ValueCase{"VariantNVarCharCarriesCollationAndLength", Column::Variant("x"), Value::Variant(Column::NVarChar("b", 5), "a"),
              "0b000000" "e707" "0904d00034" "0a00" "6100"},
    ValueCase{"TextWithTextPointer", Column::Text("x"), "a",
              "10" "01010101010101010101010101010101" "0202020202020202" "01000000" "61"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValueBytes, PlpChunksFollowTheChosenSize)
{
    WireWriter w;
    Column::VarBinary("x", Column::Max).EncodeValue(w, Value::Bytes("abcde"), {2, true});
    EXPECT_EQ(w.Bytes().toHex(), "feffffffffffffff" "02000000" "6162" "02000000" "6364" "01000000" "65" "00000000");
}

struct MisfitCase {
    const char* name;
    Column column;
    Value value;
};

class ValueMisfits : public testing::TestWithParam<MisfitCase> {};

TEST_P(ValueMisfits, AreRefusedWhereTheTestBuildsThem)
{
    WireWriter w;
    EXPECT_THROW(GetParam().column.EncodeValue(w, GetParam().value), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueMisfits, testing::Values(
    MisfitCase{"NullInNotNullInt", Column::Int("x"), nullptr},
    MisfitCase{"TinyIntOverflow", Column::TinyInt("x"), 256},
    MisfitCase{"DecimalTooManyDigits", Column::Decimal("x", 5, 2), "1234.5"},
    MisfitCase{"DecimalTooManyFractionDigits", Column::Decimal("x", 10, 2), "1.234"},
    MisfitCase{"TimeBeyondItsScale", Column::Time("x", 3), "00:00:00.0001"},
    MisfitCase{"NotADate", Column::Date("x"), "2023-02-29"},
    MisfitCase{"DateTimeBefore1753", Column::DateTime("x"), "1752-12-31 00:00"},
    MisfitCase{"SmallDateTimeSeconds", Column::SmallDateTime("x"), "2000-01-01 00:00:30"},
    MisfitCase{"TextTooLong", Column::NVarChar("x", 2), "abc"},
    MisfitCase{"NotInTheCodePage", Column::VarChar("x", 10), u"日本"},
    MisfitCase{"BytesForText", Column::Int("x"), "1"},
    MisfitCase{"BadGuid", Column::UniqueIdentifier("x"), "not-a-guid"}),
    [](const auto& info) { return std::string(info.param.name); });
