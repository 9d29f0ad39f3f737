#include "engine/RowsmithException.h"
#include "engine/SqlLiterals.h"

#include "support/engine/ValueBuilders.h"

#include "engine/QStringPrinting.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;

namespace {

struct LiteralCase {
    const char* name;
    DataValue value;
    ValueKind kind;
    const char* type;
    QString literal;
};

QString U(const char16_t* s) { return QString::fromUtf16(s); }

TEST(SqlLiteralsTest, FormatByKind)
{
    const DateTimeValue withMillis = At(2024, 3, 1, 12, 30, 0, 33'330);
    const LiteralCase cases[] = {
        {"null", {}, ValueKind::Text, "nvarchar(10)", U(u"NULL")},
        {"integer", Int(-42), ValueKind::Integer, "int", U(u"-42")},
        {"decimal keeps scale", Dec("12.50"), ValueKind::Decimal, "decimal(10,2)", U(u"12.50")},
        {"float", 1.5, ValueKind::Float, "float", U(u"1.5E0")},
        {"float exponent kept", 1e20, ValueKind::Float, "float", U(u"1E+20")},
        {"float small", 1e-5, ValueKind::Float, "float", U(u"1E-05")},
        {"float zero", 0.0, ValueKind::Float, "float", U(u"0E0")},
        {"real widened", static_cast<double>(0.1f), ValueKind::Float, "real", U(u"0.10000000149011612E0")},
        {"bit", false, ValueKind::Bit, "bit", U(u"0")},
        {"nvarchar quote", Text(u"O'Brien"), ValueKind::Text, "nvarchar(50)", U(u"N'O''Brien'")},
        {"varchar quote", Text(u"O'Brien"), ValueKind::Text, "varchar(50)", U(u"'O''Brien'")},
        {"varchar non-ascii", Text(u"caf\u00e9"), ValueKind::Text, "varchar(50)", U(u"N'caf\u00e9'")},
        {"empty", Text(u""), ValueKind::Text, "char(1)", U(u"''")},
        {"binary", Bytes({0xde, 0xad, 0x01}), ValueKind::Binary, "varbinary(8)", U(u"0xDEAD01")},
        {"empty binary", QByteArray(), ValueKind::Binary, "varbinary(8)", U(u"0x")},
        {"date", At(2024, 3, 1), ValueKind::Date, "date", U(u"CAST('2024-03-01' AS date)")},
        {"datetime millis", withMillis, ValueKind::DateTime, "datetime", U(u"CAST('2024-03-01T12:30:00.003' AS datetime)")},
        {"datetime2", withMillis, ValueKind::DateTime, "datetime2(3)", U(u"CAST('2024-03-01T12:30:00.0033330' AS datetime2(7))")},
        {"smalldatetime", At(2024, 3, 1, 12, 30, 59), ValueKind::DateTime, "SmallDateTime", U(u"CAST('2024-03-01T12:30:59' AS smalldatetime)")},
        {"time", TimeValue{(12 * 60 + 30) * TicksPerMinute}, ValueKind::Time, "time(7)", U(u"CAST('12:30:00.0000000' AS time(7))")},
        {"offset", AtOffset(2024, 3, 1, 13, 30, 60), ValueKind::DateTimeOffset, "datetimeoffset", U(u"CAST('2024-03-01T13:30:00.0000000+01:00' AS datetimeoffset(7))")},
        {"guid", Guid({{0, 0x11}, {15, 0xab}}), ValueKind::Guid, "uniqueidentifier", U(u"'00000011-0000-0000-0000-0000000000ab'")},
        {"xml", Text(u"<a>'</a>"), ValueKind::Xml, "xml", U(u"N'<a>''</a>'")},
        {"geometry", Bytes({0, 1}), ValueKind::Clr, "geometry", U(u"CAST(0x0001 AS geometry)")},
        {"hierarchyid", Bytes({0x58}), ValueKind::Clr, "HierarchyId", U(u"CAST(0x58 AS hierarchyid)")},
        {"variant int", qint32(42), ValueKind::Variant, "sql_variant", U(u"CAST(CAST(42 AS int) AS sql_variant)")},
        {"variant decimal", Dec("12.50"), ValueKind::Variant, "sql_variant", U(u"CAST(CAST(12.50 AS decimal(38, 2)) AS sql_variant)")},
        {"variant tinyint", quint8(7), ValueKind::Variant, "sql_variant", U(u"CAST(CAST(7 AS tinyint) AS sql_variant)")},
        {"variant real", 0.5f, ValueKind::Variant, "sql_variant", U(u"CAST(CAST(0.5E0 AS real) AS sql_variant)")},
        {"variant text", Text(u"a'b"), ValueKind::Variant, "sql_variant", U(u"CAST(CAST(N'a''b' AS nvarchar(4000)) AS sql_variant)")},
        {"variant bytes", Bytes({1}), ValueKind::Variant, "sql_variant", U(u"CAST(CAST(0x01 AS varbinary(8000)) AS sql_variant)")},
        {"variant datetime", At(2024, 3, 1, 1, 2, 3), ValueKind::Variant, "sql_variant", U(u"CAST(CAST('2024-03-01T01:02:03.0000000' AS datetime2(7)) AS sql_variant)")},
        {"variant offset", AtOffset(2024, 3, 1, 1, 2, -90), ValueKind::Variant, "sql_variant", U(u"CAST(CAST('2024-03-01T01:02:00.0000000-01:30' AS datetimeoffset(7)) AS sql_variant)")},
        {"variant time", TimeValue{TicksPerSecond / 2}, ValueKind::Variant, "sql_variant", U(u"CAST(CAST('00:00:00.5000000' AS time(7)) AS sql_variant)")},
        {"variant guid", GuidValue{}, ValueKind::Variant, "sql_variant", U(u"CAST(CAST('00000000-0000-0000-0000-000000000000' AS uniqueidentifier) AS sql_variant)")},
        {"variant bit", true, ValueKind::Variant, "sql_variant", U(u"CAST(CAST(1 AS bit) AS sql_variant)")},
        {"largest bigint", std::numeric_limits<qint64>::max(), ValueKind::Integer, "bigint", U(u"9223372036854775807")},
        {"smallest bigint", std::numeric_limits<qint64>::min(), ValueKind::Integer, "bigint", U(u"-9223372036854775808")},
        {"zero", Int(0), ValueKind::Integer, "int", U(u"0")},
        {"quotes only", Text(u"''"), ValueKind::Text, "nvarchar(5)", U(u"N''''''")},
        {"quote first and last", Text(u"'a'"), ValueKind::Text, "varchar(5)", U(u"'''a'''")},
        {"text that needs pieces", Text(u"a\nb"), ValueKind::Text, "varchar(5)", U(u"CAST('a' AS varchar(max)) + CHAR(10) + 'b'")},
        {"decimal zero", Dec("0"), ValueKind::Decimal, "decimal(5,0)", U(u"0")},
        {"decimal zero keeps scale", Dec("0.00"), ValueKind::Decimal, "decimal(5,2)", U(u"0.00")},
        {"decimal under one", Dec("-0.05"), ValueKind::Decimal, "decimal(5,2)", U(u"-0.05")},
        {"decimal at the 64-bit edge", ExactDecimal(false, 0, ExactDecimal::Magnitude(std::numeric_limits<quint64>::max())),
         ValueKind::Decimal, "decimal(38,0)", U(u"18446744073709551615")},
        {"decimal past the 64-bit edge", ExactDecimal(true, 3, ExactDecimal::Magnitude(std::numeric_limits<quint64>::max()) + 1),
         ValueKind::Decimal, "decimal(38,3)", U(u"-18446744073709551.616")},
        {"decimal of 38 digits", Dec("-12345678901234567890.123456789012345678"), ValueKind::Decimal, "decimal(38,18)",
         U(u"-12345678901234567890.123456789012345678")},
        {"decimal of scale 38", ExactDecimal(false, 38, 1), ValueKind::Decimal, "decimal(38,38)",
         U(u"0.00000000000000000000000000000000000001")},
    };
    for (const auto& c : cases) {
        const QString type = QString::fromLatin1(c.type);
        EXPECT_EQ(SqlLiterals::Format(c.value, c.kind, type), c.literal) << c.name;
        // Appended in place, after what a statement already holds, the literal is the same.
        QString appended = QStringLiteral("SET x = ");
        SqlLiterals::Append(appended, c.value, c.kind, type);
        EXPECT_EQ(appended, QStringLiteral("SET x = ") + c.literal) << c.name;
        QString known = QStringLiteral("(");
        SqlLiterals::Append(known, c.value, c.kind, type, SqlLiterals::UnicodeType(type));
        EXPECT_EQ(known, QStringLiteral("(") + c.literal) << c.name;
    }
}

struct TextCase {
    const char* name;
    QString text;
    bool unicode;
    QString literal;
};

TEST(SqlLiteralsTest, TextPieces)
{
    const QString plain4000(4000, u'x');
    const QString plain4001(4001, u'x');
    const QString lone = QString(u'a') + QChar(0xD800) + u'b';
    const QString loneLow = QString(QChar(0xDC00)) + u'b';
    const QString pair = QString(u'a') + QChar(0xD83D) + QChar(0xDE00);
    const TextCase cases[] = {
        {"4000 plain", plain4000, true, U(u"N'") + plain4000 + U(u"'")},
        {"4001 one piece", plain4001, true, U(u"CAST(N'") + plain4001 + U(u"' AS nvarchar(max))")},
        {"crlf unicode", U(u"a\r\nb"), true, U(u"CAST(N'a' AS nvarchar(max)) + NCHAR(13) + NCHAR(10) + N'b'")},
        {"crlf ansi", U(u"a\r\nb"), false, U(u"CAST('a' AS varchar(max)) + CHAR(13) + CHAR(10) + 'b'")},
        {"leading tab", U(u"\tx'y"), true, U(u"CAST(NCHAR(9) AS nvarchar(max)) + N'x''y'")},
        {"variable", U(u"$(Name)"), true, U(u"CAST(N'$' AS nvarchar(max)) + N'(Name)'")},
        {"variable inside", U(u"x$(y"), true, U(u"CAST(N'x$' AS nvarchar(max)) + N'(y'")},
        {"dollar and bracket apart", U(u"$ ( $x ("), true, U(u"N'$ ( $x ('")},
        {"del and c1", U(u"a\u007f\u0085\u00a0"), true, U(u"CAST(N'a' AS nvarchar(max)) + NCHAR(127) + NCHAR(133) + N'\u00a0'")},
        {"line and paragraph separators", U(u"a\u2028GO\u2029b"), true,
         U(u"CAST(N'a' AS nvarchar(max)) + NCHAR(8232) + N'GO' + NCHAR(8233) + N'b'")},
        {"lone high surrogate", lone, true, U(u"CAST(N'a' AS nvarchar(max)) + NCHAR(55296) + N'b'")},
        {"lone low surrogate first", loneLow, true, U(u"CAST(NCHAR(56320) AS nvarchar(max)) + N'b'")},
        {"surrogate pair stays", pair, true, U(u"N'") + pair + U(u"'")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqlLiterals::Text(c.text, c.unicode), c.literal) << c.name;
}

TEST(SqlLiteralsTest, LoneSurrogateInAVarcharColumnIsWrittenAsUnicode)
{
    const QString text = QString(u'a') + QChar(0xDBFF);
    EXPECT_EQ(SqlLiterals::Format(text, ValueKind::Text, QStringLiteral("varchar(10)")),
              U(u"CAST(N'a' AS nvarchar(max)) + NCHAR(56319)"));
}

TEST(SqlLiteralsTest, VariantWithoutAValueIsRefused)
{
    try {
        SqlLiterals::Variant(DataValue{});
        FAIL();
    } catch (const RowsmithException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("A sql_variant value holds a type that can not be written to a script."));
    }
    EXPECT_THROW(SqlLiterals::Format(Text(u"1"), ValueKind::Integer, QStringLiteral("int")), InvalidCastException);
}

} // namespace
