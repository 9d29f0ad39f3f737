#include "platform/sqlclient/QtPrinting.h"
#include "platform/sqlclient/ServerFixture.h"

#include "platform/sqlclient/SqlText.h"

#include <gtest/gtest.h>

#include <set>

using namespace Tessary::Tests::SqlClient;
namespace Tds = Tessary::Tests::Tds;
using Tds::Column;
using Tds::Response;
using Tds::Value;

namespace {

struct CodePageCase {
    const char* Name;
    Tds::Collation Collation;
    QByteArray Valid;           // defined characters
    const char16_t* ValidText;
    // Each follows "x": lone bytes the page leaves undefined, a lead byte whose trail is not one,
    // and lead bytes cut off at the end of the value.
    std::vector<QByteArray> Undefined;
};

std::vector<CodePageCase> Cases()
{
    return {
        {"cp932", Tds::Collation::JapaneseCiAs(), "\x93\xfa\x96\x7b", u"日本",
         {"\x80", "\xa0", "\xfd", "\x81\x7f", "\x81", "\x93"}},
        {"cp936", Tds::Collation::ChinesePrcCiAs(), "\xd6\xd0\xce\xc4", u"中文", {"\xff", "\x81\x7f", "\x81", "\xb0"}},
        {"cp949", Tds::Collation::KoreanWansungCiAs(), "\xc7\xd1\xb1\xb9", u"한국", {"\x80", "\xff", "\x81\x7f", "\x81", "\xb0"}},
        {"cp950", Tds::Collation::ChineseTaiwanStrokeCiAs(), "\xa4\xa4\xa4\xe5", u"中文", {"\xff", "\xfe", "\xa1\x7f", "\xa4", "\xa5"}},
        {"utf8", Tds::Collation::Latin1General100CiAsScUtf8(), "\xef\xbb\xbf\xef\xbf\xbd\xe2\x82\xac", u"\uFEFF\uFFFD€",
         {"\x80", "\xff", "\xc3", "\xe2\x82", "\xed\xa0\x80"}},
    };
}

void PrintTo(const CodePageCase& c, std::ostream* out) { *out << c.Name; }

class UndecodedBytes : public ::testing::TestWithParam<CodePageCase> {
protected:
    Tds::TdsTestServer server{EncryptedServer()};
    std::unique_ptr<SqlConnection> connection = OpenTo(server);
};

} // namespace

TEST_P(UndecodedBytes, DifferentBytesNeverReadAsOneText)
{
    const CodePageCase& c = GetParam();
    std::vector<Tds::Row> rows;
    rows.push_back({Value::Bytes(c.Valid), Value::Variant(Column::VarChar("v", 20, c.Collation), Value::Bytes(c.Valid))});
    for (const QByteArray& bytes : c.Undefined)
        rows.push_back({Value::Bytes("x" + bytes), Value::Variant(Column::VarChar("v", 20, c.Collation), Value::Bytes("x" + bytes))});
    server.On("rows", Response().ResultSet({Column::VarChar("t", 20, c.Collation), Column::Variant("s")}, rows));
    SqlCommand command(QStringLiteral("rows"), connection.get());
    auto reader = command.ExecuteReader();

    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetString(0), QStringView(c.ValidText).toString());
    EXPECT_FALSE(HoldsUndecodedBytes(reader->GetString(0))) << "a real U+FFFD is a character, a leading U+FEFF too";
    std::set<QString> seen;
    for (const QByteArray& bytes : c.Undefined) {
        ASSERT_TRUE(reader->Read());
        const QString text = reader->GetString(0);
        EXPECT_TRUE(text.startsWith(u'x')) << bytes.toHex().constData();
        EXPECT_TRUE(HoldsUndecodedBytes(text)) << bytes.toHex().constData();
        EXPECT_TRUE(seen.insert(text).second) << bytes.toHex().constData() << " reads like another value";
        EXPECT_EQ(std::get<QString>(reader->GetValue(1)), text) << "a variant's varchar decodes alike";
    }
    EXPECT_FALSE(reader->Read());
}

INSTANTIATE_TEST_SUITE_P(CodePages, UndecodedBytes, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(UndecodedBytesText, ALoneUnitOfTheEscapeBlockMarksIt)
{
    struct Case {
        const char* Name;
        QString Text;
        bool Marked;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("abc"), false},
        {"surrogate pair ending in the block", QString(QChar(0xD800)) + QChar(0xDC00), false},
        {"lone high surrogate", QString(QChar(0xD83D)) + u'a', false},
        {"lone low surrogate above the block", QString(QChar(0xDE00)), false},
        {"escaped byte", QString(u'a') + QChar(0xDC80), true},
        {"escaped byte after a pair", QString::fromUtf8("😀") + QChar(0xDCFF), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HoldsUndecodedBytes(c.Text), c.Marked) << c.Name;
}
