#include "platform/core/JsonReader.h"

#include <gtest/gtest.h>

using namespace Tessary::Platform::Core;

namespace {

QByteArray Raw(const QByteArray& text, const JsonValue& value)
{
    return text.mid(value.SourceStart(), value.SourceEnd() - value.SourceStart());
}

} // namespace

TEST(JsonSourceSpan, EachMemberKeepsItsTextExactlyAsWritten)
{
    const QByteArray text = R"({ "s" : "a\"b" ,"n":-1.50e3, "t":true,"z" :null,
  "list": [ "x",  1 ,{"deep": [ ]} ] , "o":{ "k" : "v" } })";
    const JsonValue doc = JsonReader::Parse(text);
    struct Row {
        const char* name;
        QByteArray raw;
    };
    const QList<Row> rows{
        {"s", R"("a\"b")"},
        {"n", "-1.50e3"},
        {"t", "true"},
        {"z", "null"},
        {"list", R"([ "x",  1 ,{"deep": [ ]} ])"},
        {"o", R"({ "k" : "v" })"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Raw(text, *doc.Member(row.name)), row.raw) << row.name;
    EXPECT_EQ(Raw(text, doc), text);
    const JsonValue& list = *doc.Member("list");
    EXPECT_EQ(Raw(text, list.Items()[2]), R"({"deep": [ ]})");
    EXPECT_EQ(Raw(text, *list.Items()[2].Member("deep")), "[ ]");
}

TEST(JsonSourceSpan, ByteOrderMarkAndCommentsAreNotPartOfAValue)
{
    const QByteArray text = "\xEF\xBB\xBF{\"a\": /* note */ [1, // end\n 2]}";
    JsonReadOptions options;
    options.AllowComments = true;
    const JsonValue doc = JsonReader::Parse(text, options);
    EXPECT_EQ(Raw(text, doc), text.mid(3));
    EXPECT_EQ(Raw(text, *doc.Member("a")), "[1, // end\n 2]");
    EXPECT_EQ(Raw(text, doc.Member("a")->Items()[1]), "2");
}

TEST(JsonSourceSpan, ValuesMadeInCodeHaveNoSource)
{
    EXPECT_EQ(JsonValue::String("x").SourceStart(), -1);
    EXPECT_EQ(JsonValue::Object().SourceEnd(), -1);
}
