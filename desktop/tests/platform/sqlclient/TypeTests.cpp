#include "platform/sqlclient/QtPrinting.h"
#include "platform/sqlclient/ServerFixture.h"

#include <gtest/gtest.h>

using namespace Tessary::Tests::SqlClient;
namespace Tds = Tessary::Tests::Tds;
using Tds::Column;
using Tds::Response;
using Tds::Value;

namespace {

DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, std::int64_t fraction = 0)
{
    return DateTime::FromParts({y, mo, d, h, mi, s, fraction});
}

class Types : public ::testing::Test {
protected:
    Tds::TdsTestServer server{EncryptedServer()};
    std::unique_ptr<SqlConnection> connection = OpenTo(server);

    // One row of the given columns and values, positioned on the row.
    std::unique_ptr<SqlDataReader> Row(std::vector<Column> columns, Tds::Row values, Tds::PlpOptions plp = {})
    {
        server.On("row", Response().Plp(plp).ResultSet(std::move(columns), {std::move(values)}));
        SqlCommand command(QStringLiteral("row"), connection.get());
        auto reader = command.ExecuteReader();
        EXPECT_TRUE(reader->Read());
        return reader;
    }
};

} // namespace

TEST_F(Types, IntegersBitsAndFloatsInFixedAndNullableForms)
{
    auto r = Row({Column::TinyInt("a"), Column::SmallInt("b"), Column::Int("c"), Column::BigInt("d"), Column::Bit("e"),
                  Column::TinyInt("f").Nullable(), Column::SmallInt("g").Nullable(), Column::BigInt("h").Nullable(),
                  Column::Bit("i").Nullable(), Column::Real("j"), Column::Float("k").Nullable()},
                 {255, -32768, 2147483647, std::int64_t(-9223372036854775807LL - 1), true, 0, 12345,
                  std::int64_t(9223372036854775807LL), false, 1.5, -2.25});
    EXPECT_EQ(r->GetByte(0), 255);
    EXPECT_EQ(r->GetInt16(1), -32768);
    EXPECT_EQ(r->GetInt32(2), 2147483647);
    EXPECT_EQ(r->GetInt64(3), INT64_MIN);
    EXPECT_TRUE(r->GetBoolean(4));
    EXPECT_EQ(r->GetByte(5), 0);
    EXPECT_EQ(r->GetInt16(6), 12345);
    EXPECT_EQ(r->GetInt64(7), INT64_MAX);
    EXPECT_FALSE(r->GetBoolean(8));
    EXPECT_EQ(r->GetFloat(9), 1.5f);
    EXPECT_EQ(r->GetDouble(10), -2.25);
    EXPECT_EQ(r->GetDataTypeName(5), QStringLiteral("tinyint"));
    EXPECT_EQ(r->GetDataTypeName(9), QStringLiteral("real"));
    EXPECT_EQ(std::get<std::uint8_t>(r->GetValue(0)), 255);
    EXPECT_EQ(std::get<std::int16_t>(r->GetValue(1)), -32768);
    EXPECT_EQ(std::get<bool>(r->GetValue(4)), true);
    EXPECT_EQ(std::get<float>(r->GetValue(9)), 1.5f);
}

TEST_F(Types, DecimalsAndMoneyStayExact)
{
    auto r = Row({Column::Decimal("a", 38, 0), Column::Decimal("b", 18, 2).Nullable(), Column::Numeric("c", 38, 38),
                  Column::Money("d"), Column::SmallMoney("e"), Column::Money("f").Nullable(), Column::Decimal("g", 5, 5)},
                 {"99999999999999999999999999999999999999", "-1234567890123456.78", "0.00000000000000000000000000000000000001",
                  "-922337203685477.5808", "214748.3647", "0.0001", "-0.00001"});
    EXPECT_EQ(r->GetSqlDecimal(0).ToString(), QStringLiteral("99999999999999999999999999999999999999"));
    const SqlDecimal b = r->GetSqlDecimal(1);
    EXPECT_EQ(b.ToString(), QStringLiteral("-1234567890123456.78"));
    EXPECT_EQ(b.Precision, 18);
    EXPECT_EQ(b.Scale, 2);
    EXPECT_FALSE(b.Positive);
    EXPECT_EQ(r->GetSqlDecimal(2).ToString(), QStringLiteral("0.00000000000000000000000000000000000001"));
    EXPECT_EQ(r->GetSqlMoney(3).Units, INT64_MIN);
    EXPECT_EQ(r->GetSqlMoney(4).ToString(), QStringLiteral("214748.3647"));
    EXPECT_EQ(std::get<SqlDecimal>(r->GetValue(5)).ToString(), QStringLiteral("0.0001"));
    EXPECT_EQ(std::get<SqlDecimal>(r->GetValue(5)).Scale, 4);
    EXPECT_EQ(r->GetSqlDecimal(6).ToString(), QStringLiteral("-0.00001"));
    EXPECT_THROW(r->GetSqlDecimal(3), InvalidCastException);
}

TEST_F(Types, DatesAndTimesAtEveryScale)
{
    auto r = Row({Column::Date("d"), Column::Time("t0", 0), Column::Time("t3", 3), Column::Time("t7", 7),
                  Column::DateTime2("a0", 0), Column::DateTime2("a4", 4), Column::DateTime2("a7", 7),
                  Column::DateTimeOffset("o7", 7), Column::DateTimeOffset("o2", 2), Column::DateTime("dt"),
                  Column::SmallDateTime("sd"), Column::DateTime("dtn").Nullable()},
                 {"0001-01-01", "23:59:59", "12:34:56.789", "00:00:00.0000001", "9999-12-31 23:59:59",
                  "2024-02-29 13:45:00.1234", "2024-02-29 13:45:00.1234567", "2024-02-29 13:45:00.1234567 +02:00",
                  "2000-01-01 00:00:00.12 -14:00", "2024-02-29 13:45:00.997", "2024-02-29 13:45", "1753-01-01 00:00:00.003"});
    EXPECT_EQ(r->GetDateTime(0).Ticks, 0);
    EXPECT_EQ(r->GetTimeSpan(1).Ticks, (23 * 3600 + 59 * 60 + 59) * TicksPerSecond);
    EXPECT_EQ(r->GetTimeSpan(2).Ticks, (12 * 3600 + 34 * 60 + 56) * TicksPerSecond + 7890000);
    EXPECT_EQ(r->GetTimeSpan(3).Ticks, 1);
    EXPECT_EQ(r->GetDateTime(4), At(9999, 12, 31, 23, 59, 59));
    EXPECT_EQ(r->GetDateTime(5), At(2024, 2, 29, 13, 45, 0, 1234000));
    EXPECT_EQ(r->GetDateTime(6), At(2024, 2, 29, 13, 45, 0, 1234567));
    const DateTimeOffset o = r->GetDateTimeOffset(7);
    EXPECT_EQ(o.Ticks, At(2024, 2, 29, 13, 45, 0, 1234567).Ticks);
    EXPECT_EQ(o.OffsetMinutes, 120);
    EXPECT_EQ(o.UtcTicks(), At(2024, 2, 29, 11, 45, 0, 1234567).Ticks);
    EXPECT_EQ(r->GetDateTimeOffset(8).Ticks, At(2000, 1, 1, 0, 0, 0, 1200000).Ticks);
    EXPECT_EQ(r->GetDateTimeOffset(8).OffsetMinutes, -840);
    // datetime counts 1/300 s and comes back in whole milliseconds, rounded to the nearest.
    EXPECT_EQ(r->GetDateTime(9), At(2024, 2, 29, 13, 45, 0, 9970000));
    EXPECT_EQ(r->GetDateTime(10), At(2024, 2, 29, 13, 45));
    EXPECT_EQ(r->GetDateTime(11), At(1753, 1, 1, 0, 0, 0, 30000));
    EXPECT_EQ(std::get<TimeSpan>(r->GetValue(1)).Ticks, r->GetTimeSpan(1).Ticks);
    EXPECT_EQ(std::get<DateTime>(r->GetValue(0)).Ticks, 0);
    EXPECT_THROW(r->GetDateTime(1), InvalidCastException);
}

TEST_F(Types, GuidsKeepWireOrderAndBinaryKeepsBytes)
{
    auto r = Row({Column::UniqueIdentifier("g"), Column::VarBinary("b", 16), Column::Binary("f", 4),
                  Column::VarBinary("m", Column::Max)},
                 {"6F9619FF-8B86-D011-B42D-00C04FC964FF", Value::Bytes(QByteArray("\x00\x01\xFF", 3)),
                  Value::Bytes(QByteArray("\x01\x02\x00\x00", 4)), Value::Bytes(QByteArray(100000, 'x'))},
                 Tds::PlpOptions{997, true});
    const Guid g = r->GetGuid(0);
    EXPECT_EQ(g.ToString(), QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    EXPECT_EQ(g.Bytes[0], 0xFF) << "first field little-endian on the wire";
    EXPECT_EQ(g.Bytes[15], 0xFF);
    EXPECT_EQ(r->GetBytes(1), QByteArray("\x00\x01\xFF", 3));
    EXPECT_EQ(r->GetRawBytes(2), QByteArrayView("\x01\x02\x00\x00", 4));
    EXPECT_EQ(r->GetBytes(3), QByteArray(100000, 'x'));
    EXPECT_EQ(r->GetColumn(3).MaxLength, -1);
}

TEST_F(Types, TextByCodePageUnicodeAndUtf8Collations)
{
    const QString russian = QString::fromUtf8("Привет, мир");
    const QString japanese = QString::fromUtf8("日本語テキスト");
    const QString chinese = QString::fromUtf8("中文文本");
    const QString korean = QString::fromUtf8("한국어");
    const QString greek = QString::fromUtf8("Καλημέρα");
    const QString western = QString::fromUtf8("café € ÿ");
    const QString emoji = QString::fromUtf8("naïve 😀 text");
    auto r = Row({Column::VarChar("ru", 50, Tds::Collation::CyrillicGeneralCiAs()),
                  Column::VarChar("ja", 50, Tds::Collation::JapaneseCiAs()),
                  Column::VarChar("zh", 50, Tds::Collation::ChinesePrcCiAs()),
                  Column::VarChar("ko", 50, Tds::Collation::KoreanWansungCiAs()),
                  Column::Char("el", 20, Tds::Collation::GreekCiAs()),
                  Column::VarChar("w", 20, Tds::Collation::SqlLatin1GeneralCp1CiAs()),
                  Column::VarChar("u8", Column::Max, Tds::Collation::Latin1General100CiAsScUtf8()),
                  Column::NVarChar("n", Column::Max), Column::NChar("nc", 4), Column::Xml("x")},
                 {russian, japanese, chinese, korean, greek, western, emoji, emoji, u"ab", u"<a b=\"1\"/>"},
                 Tds::PlpOptions{3, false});
    EXPECT_EQ(r->GetString(0), russian);
    EXPECT_EQ(r->GetColumn(0).CodePage, 1251u);
    EXPECT_EQ(r->GetString(1), japanese);
    EXPECT_EQ(r->GetString(2), chinese);
    EXPECT_EQ(r->GetString(3), korean);
    EXPECT_EQ(r->GetString(4), greek + QString(20 - greek.size(), u' ')) << "char pads to its length";
    EXPECT_EQ(r->GetString(5), western);
    EXPECT_EQ(r->GetString(6), emoji) << "chunks of 3 bytes split the UTF-8 characters";
    EXPECT_EQ(r->GetColumn(6).CodePage, 65001u);
    EXPECT_EQ(r->GetString(7), emoji) << "chunks of 3 bytes split the UTF-16 units";
    EXPECT_EQ(r->GetString(8), QStringLiteral("ab  "));
    EXPECT_EQ(r->GetString(9), QStringLiteral("<a b=\"1\"/>"));
    EXPECT_EQ(r->GetDataTypeName(9), QStringLiteral("xml"));
    EXPECT_EQ(std::get<QString>(r->GetValue(0)), russian);
}

TEST_F(Types, SqlVariantGivesItsBaseTypesNaturalValue)
{
    auto r = Row({Column::Variant("i"), Column::Variant("s"), Column::Variant("d"), Column::Variant("m"),
                  Column::Variant("t"), Column::Variant("g"), Column::Variant("b"), Column::Variant("v"),
                  Column::Variant("o"), Column::Variant("n")},
                 {Value::Variant(Column::Int("x"), 42), Value::Variant(Column::NVarChar("x", 20), u"tekst"),
                  Value::Variant(Column::Decimal("x", 10, 3), "-1.250"), Value::Variant(Column::Money("x"), "12.3400"),
                  Value::Variant(Column::DateTime2("x", 3), "2024-01-02 03:04:05.678"),
                  Value::Variant(Column::UniqueIdentifier("x"), "6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                  Value::Variant(Column::Bit("x"), true),
                  Value::Variant(Column::VarChar("x", 20, Tds::Collation::CyrillicGeneralCiAs()), QString::fromUtf8("да")),
                  Value::Variant(Column::DateTimeOffset("x", 7), "2024-01-02 03:04:05.0000001 -05:30"), nullptr});
    EXPECT_EQ(std::get<std::int32_t>(r->GetValue(0)), 42);
    EXPECT_EQ(std::get<QString>(r->GetValue(1)), QStringLiteral("tekst"));
    const SqlDecimal d = std::get<SqlDecimal>(r->GetValue(2));
    EXPECT_EQ(d.ToString(), QStringLiteral("-1.250"));
    EXPECT_EQ(d.Scale, 3);
    EXPECT_EQ(std::get<SqlDecimal>(r->GetValue(3)).ToString(), QStringLiteral("12.3400"));
    EXPECT_EQ(std::get<DateTime>(r->GetValue(4)), At(2024, 1, 2, 3, 4, 5, 6780000));
    EXPECT_EQ(std::get<Guid>(r->GetValue(5)).ToString(), QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    EXPECT_EQ(std::get<bool>(r->GetValue(6)), true);
    EXPECT_EQ(std::get<QString>(r->GetValue(7)), QString::fromUtf8("да"));
    const DateTimeOffset o = std::get<DateTimeOffset>(r->GetValue(8));
    EXPECT_EQ(o.OffsetMinutes, -330);
    EXPECT_EQ(o.Ticks, At(2024, 1, 2, 3, 4, 5, 1).Ticks);
    EXPECT_TRUE(IsNull(r->GetValue(9)));
    EXPECT_EQ(r->GetDataTypeName(0), QStringLiteral("sql_variant"));
}
