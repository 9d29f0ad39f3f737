#include "support/tds/Response.h"
#include "support/tds/ValueText.h"
#include "support/tds/Wire.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Tessary::Tests::Tds;

namespace {

// The ROW token a generated row becomes.
QByteArray Generated(const std::vector<Column>& columns, const std::function<void(RowWriter&)>& fill)
{
    const Response::Generated generated{columns, 1, [&](std::uint64_t, RowWriter& row) { fill(row); }, {}};
    WireWriter w;
    generated.WriteRow(0, w);
    return w.Bytes();
}

// The ROW token the same values become through the general path.
QByteArray General(const std::vector<Column>& columns, const Row& values)
{
    Response response;
    response.Columns(columns).Row(values);
    const auto& tokens = std::get<Response::Tokens>(response.Items().front());
    return tokens.bytes.mid(tokens.ends.front());
}

struct RowCase {
    const char* name;
    std::vector<Column> columns;
    Row values;
    std::function<void(RowWriter&)> fill;
};

const ValueText::DateTimeParts Leap = ValueText::ParseDateTime(QStringLiteral("2024-02-29 13:45:00.1234567"), 7);
const QString LongText(3000, QChar(u'\u00e9'));
const QByteArray Hundred(100, '\x5a');

std::vector<Column> ManyBinaries()
{
    std::vector<Column> columns;
    for (int i = 0; i < 40; ++i)
        columns.push_back(Column::VarBinary(QStringLiteral("b%1").arg(i), 100));
    return columns;
}

} // namespace

class GeneratedRow : public testing::TestWithParam<RowCase> {};

// The typed calls gather bytes on their own path: they must send exactly what the values would.
TEST_P(GeneratedRow, SendsTheBytesTheGeneralPathWould)
{
    const auto& c = GetParam();
    EXPECT_EQ(Generated(c.columns, c.fill).toHex().toStdString(), General(c.columns, c.values).toHex().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, GeneratedRow, testing::Values(
    RowCase{"MixedTable",
            {Column::Int("id"), Column::NVarChar("name", 50), Column::Decimal("amount", 18, 2), Column::DateTime2("at", 7),
             Column::VarBinary("data", 16), Column::Int("maybe").Nullable(), Column::Int("other").Nullable()},
            {7, "Gamma & Sons", "-12.34", "2024-02-29 13:45:00.1234567", Value::Bytes("\x01\x02\x03"), nullptr, -5},
            [](RowWriter& r) {
                r.Int(7);
                r.Text(QStringLiteral("Gamma & Sons"));
                r.Decimal(-1234);
                r.DateTime2(Leap.days, Leap.timeUnits);
                r.Bytes("\x01\x02\x03", 3);
                r.Null();
                r.Int(-5);
            }},
    RowCase{"WidthsAndScales",
            {Column::TinyInt("t"), Column::BigInt("b").Nullable(), Column::Bit("f"), Column::Decimal("d", 38, 4).Nullable(),
             Column::DateTime2("at", 3).Nullable(), Column::Decimal("n", 9, 0).Nullable(), Column::DateTime2("none", 2).Nullable()},
            {200, -2, true, "-9876543210.1234", "2024-02-29 13:45:00.123", nullptr, nullptr},
            [](RowWriter& r) {
                r.Int(200);
                r.Int(-2);
                r.Int(1);
                r.Decimal(-98765432101234);
                r.DateTime2(Leap.days, ValueText::ParseDateTime(QStringLiteral("2024-02-29 13:45:00.123"), 3).timeUnits);
                r.Null();
                r.Null();
            }},
    // Values larger than the writer's buffer go around it, in order.
    RowCase{"TextLongerThanTheBuffer",
            {Column::Int("a"), Column::NVarChar("long", 4000), Column::Int("z")},
            {1, LongText, 2},
            [](RowWriter& r) {
                r.Int(1);
                r.Text(LongText);
                r.Int(2);
            }},
    RowCase{"RowLongerThanTheBuffer", ManyBinaries(), Row(40, Value::Bytes(Hundred)),
            [](RowWriter& r) {
                for (int i = 0; i < 40; ++i)
                    r.Bytes(Hundred.constData(), 100);
            }},
    // Calls the fast path does not cover take the general one between buffered values.
    RowCase{"GeneralPathsBetweenBufferedValues",
            {Column::Int("a"), Column::NVarChar("max", Column::Max), Column::Int("b"), Column::VarBinary("vmax", Column::Max),
             Column::NVarChar("n", 10).Nullable(), Column::Float("f"), Column::Int("c"), Column::VarChar("v", 20)},
            {1, "plp text", 2, Value::Bytes("xyz"), nullptr, 2.5, 3, "abc"},
            [](RowWriter& r) {
                r.Int(1);
                r.Text(QStringLiteral("plp text"));
                r.Int(2);
                r.Bytes("xyz", 3);
                r.Null();
                r.Add(2.5);
                r.Int(3);
                r.Add("abc");
            }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GeneratedRow, MissingOrExtraValuesAreRefused)
{
    const std::vector<Column> columns = {Column::Int("a"), Column::Int("b")};
    EXPECT_THROW(Generated(columns, [](RowWriter& r) { r.Int(1); }), std::invalid_argument);
    EXPECT_THROW(Generated(columns, [](RowWriter& r) { r.Int(1); r.Int(2); r.Int(3); }), std::invalid_argument);
}
