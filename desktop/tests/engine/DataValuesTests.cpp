/*
 * Checks how column types are sorted into families and kinds, and how values of each kind are
 * ordered, compared for sameness and shown as text. A type text leads to a kind, and the kind then
 * decides which rules Order and Same apply to a pair of values, while Display goes by the value
 * alone. Order and Same are separate questions: two values can share a place in the order and
 * still differ. Most tests are tables of cases, to which a new rule is added as another row.
 */
#include "engine/DataTypes.h"
#include "engine/DataValues.h"
#include "engine/RowsmithException.h"
#include "platform/core/Exceptions.h"

#include "support/engine/ValueBuilders.h"

#include "engine/QStringPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
using Tessary::Platform::Core::ArgumentException;

namespace {

// Makes the checks depend on the sign of Order's result only, not on its size.
int SignOf(int n) { return n < 0 ? -1 : (n > 0 ? 1 : 0); }

TEST(DataTypesTest, BaseNamesFamiliesAndKeys)
{
    // The name is lowercased and loses its length or precision and the blanks around it, so "
    // decimal ( 9 , 2 )" gives "decimal".
    EXPECT_EQ(DataTypes::Name(QStringLiteral("NVarChar(50) ")), QStringLiteral("nvarchar"));
    EXPECT_EQ(DataTypes::Name(QStringLiteral(" decimal ( 9 , 2 )")), QStringLiteral("decimal"));
    EXPECT_EQ(DataTypes::Family(QStringLiteral("NVARCHAR(MAX)")), QStringLiteral("text"));
    EXPECT_EQ(DataValues::Kind(QStringLiteral("NVARCHAR(MAX)")), ValueKind::Text);
    EXPECT_EQ(DataValues::Kind(QStringLiteral("smallmoney")), ValueKind::Decimal);
    EXPECT_EQ(DataValues::Kind(QStringLiteral("geography")), ValueKind::Clr);
    EXPECT_EQ(DataValues::Kind(QStringLiteral("datetime2(7)")), ValueKind::DateTime);
    // An unknown family is an empty result here, whereas asking for the kind of such a type
    // throws, as the next test shows.
    EXPECT_FALSE(DataTypes::Family(QStringLiteral("timestamp")).has_value());

    // The lengths are left in on purpose, since varchar(max) has to be judged by its base name.
    for (const char* type : {"varchar(max)", "float", "binary(4)", "hierarchyid", "uniqueidentifier", "datetimeoffset"})
        EXPECT_TRUE(DataTypes::CanBeKey(QString::fromLatin1(type))) << type;
    for (const char* type : {"text", "NTEXT", "image", "xml", "sql_variant", "geography", "geometry", "rowversion", "timestamp"})
        EXPECT_FALSE(DataTypes::CanBeKey(QString::fromLatin1(type))) << type;
}

TEST(DataTypesTest, KindOfAnUncomparedTypeNamesItAsGiven)
{
    // Caught by hand rather than with EXPECT_THROW, as the message and the parameter name are
    // checked too. FAIL covers the case where nothing is thrown.
    try {
        DataValues::Kind(QStringLiteral("rowversion"));
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The type rowversion is not compared."));
        EXPECT_EQ(e.ParamName(), QStringLiteral("Type"));
    }
}

// The order is that of a against b, as -1, 0 or 1. Sameness has its own field because an order of
// 0 does not imply it.
struct OrderCase {
    const char* name;
    ValueKind kind;
    DataValue a, b;
    int order;
    bool same;
};

TEST(DataValuesTest, OrderAndSameness)
{
    // NaN compares false with every number in C++, so it needs a fixed place: before all numbers
    // and equal to itself. Without that, floats would have no consistent order.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Text is compared as if the shorter one were filled up with spaces: "abc" equals "abc  ", a
    // tab (9) sorts before the space (32) and "!" (33) after it. Binary does the same with zero
    // bytes. For offsets the instant decides the order, so 13:00 at +60 minutes ties with 12:00 at
    // 0 without being the same, and 13:00 at +120 is 11:00 and comes first. In guids bytes 10 to
    // 15 weigh more than the first ones, and byte 0 more than byte 3.
    const OrderCase cases[] = {
        {"null and null", ValueKind::Integer, {}, {}, 0, true},
        {"null before value", ValueKind::Integer, {}, Int(-5), -1, false},
        {"null and empty text", ValueKind::Text, {}, Text(u""), -1, false},
        {"integers", ValueKind::Integer, Int(-2), Int(3), -1, false},
        {"decimal scale ignored", ValueKind::Decimal, Dec("1.5"), Dec("1.50"), 0, true},
        {"decimal negative", ValueKind::Decimal, Dec("-10.1"), Dec("-2"), -1, false},
        {"decimal wide scales", ValueKind::Decimal, Dec("99999999999999999999999999999999999999"), Dec("0.00000000000000000000000000000000000001"), 1, false},
        {"decimal tiny difference", ValueKind::Decimal, Dec("0.1000000000000000000000000000000000001"), Dec("0.1"), 1, false},
        {"float nan first", ValueKind::Float, nan, -1e300, -1, false},
        {"float nan equals nan", ValueKind::Float, nan, nan, 0, true},
        {"float zero signs", ValueKind::Float, -0.0, 0.0, 0, true},
        {"bit", ValueKind::Bit, false, true, -1, false},
        {"text trailing spaces", ValueKind::Text, Text(u"abc"), Text(u"abc  "), 0, true},
        {"text case", ValueKind::Text, Text(u"ABC"), Text(u"abc"), -1, false},
        {"text trailing tab kept", ValueKind::Text, Text(u"abc\t"), Text(u"abc"), -1, false},
        {"text control after prefix sorts first", ValueKind::Text, Text(u"a\tb"), Text(u"a"), -1, false},
        {"text above space after prefix", ValueKind::Text, Text(u"a!"), Text(u"a"), 1, false},
        {"text code units", ValueKind::Text, Text(u"\u00e9"), Text(u"z"), 1, false},
        {"binary trailing zeros", ValueKind::Binary, Bytes({1}), Bytes({1, 0}), 0, true},
        {"binary unsigned", ValueKind::Binary, Bytes({0x7f}), Bytes({0x80}), -1, false},
        {"clr trailing zeros differ", ValueKind::Clr, Bytes({1}), Bytes({1, 0}), 0, false},
        {"datetime", ValueKind::DateTime, At(2024, 1, 1), At(2024, 1, 1, 0, 0, 0, 1), -1, false},
        {"time", ValueKind::Time, TimeValue{5}, TimeValue{5}, 0, true},
        {"offset same instant other offset", ValueKind::DateTimeOffset, AtOffset(2024, 1, 1, 12, 0, 0), AtOffset(2024, 1, 1, 13, 0, 60), 0, false},
        {"offset by instant", ValueKind::DateTimeOffset, AtOffset(2024, 1, 1, 13, 0, 120), AtOffset(2024, 1, 1, 12, 0, 0), -1, false},
        {"guid last bytes first", ValueKind::Guid, Guid({{0, 2}, {15, 1}}), Guid({{0, 1}, {15, 2}}), -1, false},
        {"guid byte 10 before 15", ValueKind::Guid, Guid({{10, 1}}), Guid({{15, 9}}), 1, false},
        {"guid byte 3 last", ValueKind::Guid, Guid({{3, 1}}), Guid({{0, 1}}), -1, false},
        {"guid byte 8 before 9", ValueKind::Guid, Guid({{8, 1}}), Guid({{9, 1}}), 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SignOf(DataValues::Order(c.kind, c.a, c.b)), c.order) << c.name;
        // Swapping the sides must turn the sign round, which a sort relies on. It also doubles the
        // cases: each row covers a null or NaN on either side.
        EXPECT_EQ(SignOf(DataValues::Order(c.kind, c.b, c.a)), -c.order) << c.name << " (swapped)";
        EXPECT_EQ(DataValues::Same(c.kind, c.a, c.b), c.same) << c.name;
    }
}

TEST(DataValuesTest, SamenessOfKindsThatAreNeverKeys)
{
    // Kinds that are never keys follow stricter rules. Xml is compared as exact text, and in a
    // variant the stored type counts, so a 32-bit 5 is not a 64-bit 5, and trailing spaces or zero
    // bytes make a difference. Only the scale of a decimal is still ignored.
    EXPECT_FALSE(DataValues::Same(ValueKind::Xml, Text(u"<a/>"), Text(u"<a/> ")));
    EXPECT_TRUE(DataValues::Same(ValueKind::Xml, Text(u"<a/>"), Text(u"<a/>")));
    EXPECT_FALSE(DataValues::Same(ValueKind::Variant, qint32(5), qint64(5)));
    EXPECT_TRUE(DataValues::Same(ValueKind::Variant, qint32(5), qint32(5)));
    EXPECT_TRUE(DataValues::Same(ValueKind::Variant, Dec("1.5"), Dec("1.50")));
    EXPECT_FALSE(DataValues::Same(ValueKind::Variant, Text(u"a"), Text(u"a ")));
    EXPECT_FALSE(DataValues::Same(ValueKind::Variant, Bytes({1}), Bytes({1, 0})));
}

TEST(DataValuesTest, KindsThatCanNotBeKeysAndWrongFormsFail)
{
    // The values are proper texts that differ, so the refusal comes from the kind and not from
    // what is compared.
    for (ValueKind kind : {ValueKind::Xml, ValueKind::Variant}) {
        try {
            DataValues::Order(kind, Text(u"a"), Text(u"b"));
            FAIL();
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.Message(), ToString(kind) + QStringLiteral(" values can not be a key."));
            EXPECT_EQ(e.ParamName(), QStringLiteral("Kind"));
        }
    }
    // The value has to be held in the form its kind expects. A number under Text, or the text "1"
    // under Integer, is refused instead of converted.
    EXPECT_THROW(DataValues::Order(ValueKind::Text, Int(1), Int(2)), InvalidCastException);
    EXPECT_THROW(DataValues::Same(ValueKind::Integer, Text(u"1"), Int(1)), InvalidCastException);
}

// The expected text is UTF-16, so that an accented letter does not depend on the encoding of the
// source.
struct DisplayCase {
    const char* name;
    DataValue value;
    const char16_t* text;
};

TEST(DataValuesTest, Display)
{
    // One row below uses this for a long binary value, whose text is cut and ends with dots and
    // the full length in bytes.
    QByteArray thirtyThree(33, '\xab');
    // Fractions count ticks, ten million to the second: 2'500'000 shows as .25 in a date, while a
    // time keeps all seven digits. A midnight date leaves out the clock. Doubles turn to an
    // exponent from 1E+17 upwards and below 0.0001, and a float is shown by its own shortest
    // digits, so 0.1f is 0.1. The first three groups of a guid are stored low byte first, which
    // puts byte 0 at the end of "00000033".
    const DisplayCase cases[] = {
        {"null", {}, u"NULL"},
        {"text", Text(u"caf\u00e9 "), u"caf\u00e9 "},
        {"empty bytes", QByteArray(), u"0x"},
        {"bytes", Bytes({0, 0xab, 0x10}), u"0x00AB10"},
        {"33 bytes", thirtyThree, u"0xABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB... (33 bytes)"},
        {"bit", true, u"1"},
        {"midnight", At(2024, 3, 1), u"2024-03-01"},
        {"clock", At(2024, 3, 1, 12, 30), u"2024-03-01 12:30:00"},
        {"fraction", At(2024, 3, 1, 12, 30, 0, 2'500'000), u"2024-03-01 12:30:00.25"},
        {"offset", AtOffset(2024, 3, 1, 13, 30, 60), u"2024-03-01 13:30:00 +01:00"},
        {"negative offset", AtOffset(2024, 3, 1, 7, 5, -330), u"2024-03-01 07:05:00 -05:30"},
        {"time", TimeValue{12 * 3600 * TicksPerSecond + 30 * 60 * TicksPerSecond}, u"12:30:00"},
        {"time fraction", TimeValue{12 * 3600 * TicksPerSecond + 30 * 60 * TicksPerSecond + 5'000'000}, u"12:30:00.5000000"},
        {"duration days", TimeValue{TicksPerDay + 2 * 3600 * TicksPerSecond}, u"1.02:00:00"},
        {"negative duration", TimeValue{-90 * TicksPerSecond}, u"-00:01:30"},
        {"double tenth", 0.1, u"0.1"},
        {"double negative", -60.0, u"-60"},
        {"double small", 1e-5, u"1E-05"},
        {"double ten thousandth", 1e-4, u"0.0001"},
        {"double large", 1.5e20, u"1.5E+20"},
        {"double 1e17", 1e17, u"1E+17"},
        {"double 1e16", 1e16, u"10000000000000000"},
        {"double 17 digits", 12345678901234567.0, u"12345678901234568"},
        {"double negative zero", -0.0, u"-0"},
        {"double nan", std::numeric_limits<double>::quiet_NaN(), u"NaN"},
        {"double infinity", -std::numeric_limits<double>::infinity(), u"-Infinity"},
        {"real", 0.1f, u"0.1"},
        {"tinyint", quint8(200), u"200"},
        {"int", qint32(-42), u"-42"},
        {"bigint", Int(std::numeric_limits<qint64>::min()), u"-9223372036854775808"},
        {"guid", Guid({{0, 0x33}, {3, 0x00}, {4, 0x55}, {6, 0x77}, {8, 0x88}, {15, 0xff}}), u"00000033-0055-0077-8800-0000000000ff"},
        {"decimal keeps scale", Dec("12.50"), u"12.50"},
        {"money scale", Dec("0.0050"), u"0.0050"},
        {"decimal negative fraction", Dec("-0.5"), u"-0.5"},
        {"decimal integer", Dec("-7"), u"-7"},
        {"decimal 38 digits", Dec("-0.12345678901234567890123456789012345678"), u"-0.12345678901234567890123456789012345678"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataValues::Display(c.value), QString::fromUtf16(c.text)) << c.name;
}

TEST(DataValuesTest, TrimEndRemovesSpacesOnly)
{
    // Trimming stops at the tab, so the space before it and the one at the start stay.
    EXPECT_EQ(DataValues::TrimEnd(QStringLiteral(" a \t  ")), QStringLiteral(" a \t"));
    EXPECT_EQ(DataValues::TrimEnd(QStringLiteral("   ")), QString());
}

} // namespace
