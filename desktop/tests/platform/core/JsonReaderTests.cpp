#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Tessary::Platform::Core;

namespace {

QStringList NamesOf(const JsonValue& object)
{
    QStringList names;
    for (const auto& [name, value] : object.Members())
        names << name;
    return names;
}

} // namespace

TEST(JsonReader, KeepsMemberOrderExactNumbersAndStrings)
{
    const JsonValue doc = JsonReader::Parse(
        R"({"z": 1, "a": [true, false, null], "n": -12.50e+3, "big": 123456789012345678901234567890,)"
        R"( "s": "caf\u00e9 \"q\" \\ \n \ud83d\ude00 ü", "z2": {}})");
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(NamesOf(doc), (QStringList{u"z"_s, u"a"_s, u"n"_s, u"big"_s, u"s"_s, u"z2"_s}));
    EXPECT_EQ(doc.MemberOr(u"z"_s).ToInt64(), 1);
    EXPECT_EQ(doc.MemberOr(u"n"_s).NumberText(), "-12.50e+3");
    EXPECT_EQ(doc.MemberOr(u"n"_s).ToDouble(), -12500.0);
    EXPECT_EQ(doc.MemberOr(u"n"_s).ToInt64(), std::nullopt);
    EXPECT_EQ(doc.MemberOr(u"big"_s).NumberText(), "123456789012345678901234567890");
    EXPECT_EQ(doc.MemberOr(u"big"_s).ToInt64(), std::nullopt) << "too big for 64 bits";
    EXPECT_EQ(doc.MemberOr(u"s"_s).AsString(), u"café \"q\" \\ \n 😀 ü"_s);
    const JsonArray& items = doc.MemberOr(u"a"_s).Items();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[0].AsBool());
    EXPECT_FALSE(items[1].AsBool());
    EXPECT_TRUE(items[2].IsNull());
    EXPECT_TRUE(doc.MemberOr(u"z2"_s).IsObject());
    EXPECT_TRUE(doc.MemberOr(u"missing"_s).IsNull());
    EXPECT_TRUE(doc.MemberOr(u"s"_s).Items().isEmpty()) << "a string has no items";
    EXPECT_THROW(doc.MemberOr(u"s"_s).AsBool(), InvalidOperationException);
}

TEST(JsonReader, RepeatedNamesKeepTheLaterValueAndIgnoreCaseFindsTheLastSpelling)
{
    const JsonValue doc = JsonReader::Parse(R"({"Source": 1, "b": 2, "Source": 3, "SOURCE": 4})");
    EXPECT_EQ(NamesOf(doc), (QStringList{u"Source"_s, u"b"_s, u"SOURCE"_s}));
    EXPECT_EQ(doc.MemberOr(u"Source"_s).ToInt64(), 3);
    EXPECT_EQ(doc.Member(u"source"_s), nullptr);
    ASSERT_NE(doc.MemberIgnoreCase(u"source"_s), nullptr);
    EXPECT_EQ(doc.MemberIgnoreCase(u"source"_s)->ToInt64(), 4);
}

TEST(JsonReader, OptionsAllowCommentsAndTrailingCommas)
{
    const QByteArray text = "// leading\n{ /* a */ \"a\": [1, 2,], \"b\": 3, }";
    const JsonValue doc = JsonReader::Parse(text, {.AllowComments = true, .AllowTrailingCommas = true});
    EXPECT_EQ(doc.MemberOr(u"a"_s).Items().size(), 2);
    EXPECT_EQ(doc.MemberOr(u"b"_s).ToInt64(), 3);
    EXPECT_THROW(JsonReader::Parse(text), JsonException);
    EXPECT_THROW(JsonReader::Parse(text, {.AllowComments = true}), JsonException);
    EXPECT_THROW(JsonReader::Parse("[1,]", {.AllowComments = true}), JsonException);
    EXPECT_NO_THROW(JsonReader::Parse("[1,]", {.AllowTrailingCommas = true}));
}

TEST(JsonReader, TopLevelScalarsNullAndByteOrderMark)
{
    EXPECT_TRUE(JsonReader::Parse("null").IsNull());
    EXPECT_TRUE(JsonReader::Parse(" \r\n\t null ").IsNull());
    EXPECT_EQ(JsonReader::Parse("\"x\"").AsString(), u"x"_s);
    EXPECT_EQ(JsonReader::Parse("\xEF\xBB\xBF{\"a\":1}").MemberOr(u"a"_s).ToInt64(), 1);
}

TEST(JsonReader, SyntaxErrorsCarryPathLineAndBytePosition)
{
    const struct {
        const char* name;
        QByteArray text;
        const char16_t* path;
        qint64 line;
        qint64 position;
    } cases[] = {
        {"empty", "", u"$", 0, 0},
        {"white space only", "  \r\n ", u"$", 1, 1},
        {"not a value at the start", "hello", u"$", 0, 0},
        {"bad member value", "{\r\n  \"source\": {\r\n    \"signIn\": x\r\n  }\r\n}", u"$.source.signIn", 2, 14},
        {"bad array item", "{\"include\": [1, 2, ?]}", u"$.include[2]", 0, 19},
        {"odd member name", "{\"a b\": nope}", u"$['a b']", 0, 9},
        {"missing comma", "{\"a\": 1 \"b\": 2}", u"$.a", 0, 8},
        {"second value", "{} {}", u"$", 0, 3},
        {"unterminated string", "[\"abc", u"$[0]", 0, 5},
        {"comment when not allowed", "{} // no", u"$", 0, 3},
        {"trailing comma when not allowed", "[1,]", u"$[1]", 0, 3},
        {"invalid UTF-8", "[\"a\xff\"]", u"$[0]", 0, 3},
        {"zero byte after the value", QByteArray("{}\0{}", 5), u"$", 0, 2},
        {"multi-byte characters count as bytes", "[\"é\", ]", u"$[1]", 0, 7},
    };
    for (const auto& c : cases) {
        try {
            JsonReader::Parse(c.text);
            ADD_FAILURE() << c.name << ": parsed";
        } catch (const JsonException& e) {
            EXPECT_EQ(e.Path(), QString::fromUtf16(c.path)) << c.name;
            EXPECT_EQ(e.LineNumber(), c.line) << c.name;
            EXPECT_EQ(e.BytePositionInLine(), c.position) << c.name;
            EXPECT_TRUE(e.Message().endsWith(u'.')) << c.name << ": " << e.what();
        }
    }
}

TEST(JsonReader, DeepNestingIsRefusedNotRecursed)
{
    EXPECT_NO_THROW(JsonReader::Parse(QByteArray(64, '[') + QByteArray(64, ']')));
    try {
        JsonReader::Parse(QByteArray(100000, '[') + QByteArray(100000, ']'));
        ADD_FAILURE() << "parsed";
    } catch (const JsonException& e) {
        EXPECT_EQ(e.BytePositionInLine(), 64);
        EXPECT_TRUE(e.Message().contains(u"64"_s)) << e.what();
    }
}

TEST(JsonReader, ValuesRememberWhereTheyWereRead)
{
    const JsonValue doc = JsonReader::Parse("{\n  \"a\": true,\n  \"b\": [1]\n}");
    EXPECT_EQ(doc.Line(), 0);
    EXPECT_EQ(doc.BytePositionInLine(), 0);
    EXPECT_EQ(doc.MemberOr(u"a"_s).Line(), 1);
    EXPECT_EQ(doc.MemberOr(u"a"_s).BytePositionInLine(), 11);
    EXPECT_EQ(doc.MemberOr(u"b"_s).Line(), 2);
    EXPECT_EQ(doc.MemberOr(u"b"_s).BytePositionInLine(), 7);
    EXPECT_EQ(JsonValue::String(u"made"_s).Line(), -1);
}
