#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/core/JsonWriter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Tessary::Platform::Core;

namespace {

JsonValue Sample()
{
    JsonValue inner = JsonValue::Object();
    inner.Set(u"server"_s, JsonValue::String(u"db1"_s));
    inner.Set(u"trust"_s, JsonValue::Bool(false));
    JsonValue doc = JsonValue::Object();
    doc.Set(u"tenantId"_s, JsonValue());
    doc.Set(u"source"_s, inner);
    doc.Set(u"include"_s, JsonValue::Array({JsonValue::String(u"dbo.*"_s), JsonValue::Number(qint64(-7))}));
    doc.Set(u"empty"_s, JsonValue::Array());
    doc.Set(u"none"_s, JsonValue::Object());
    doc.Set(u"ratio"_s, JsonValue::Number(0.1));
    return doc;
}

} // namespace

TEST(JsonWriter, IndentedOutputIsExact)
{
    const QByteArray expected = "{\r\n"
                                "  \"tenantId\": null,\r\n"
                                "  \"source\": {\r\n"
                                "    \"server\": \"db1\",\r\n"
                                "    \"trust\": false\r\n"
                                "  },\r\n"
                                "  \"include\": [\r\n"
                                "    \"dbo.*\",\r\n"
                                "    -7\r\n"
                                "  ],\r\n"
                                "  \"empty\": [],\r\n"
                                "  \"none\": {},\r\n"
                                "  \"ratio\": 0.1\r\n"
                                "}";
    EXPECT_EQ(JsonWriter::Write(Sample(), {.Indented = true}), expected);
    EXPECT_EQ(JsonWriter::Write(Sample(), {.Indented = true, .Indent = u"\t"_s, .NewLine = u"\n"_s}),
              QByteArray(expected).replace("\r\n", "\n").replace("  ", "\t"));
}

TEST(JsonWriter, CompactOutputHasNoWhiteSpace)
{
    EXPECT_EQ(JsonWriter::Write(Sample()),
              R"({"tenantId":null,"source":{"server":"db1","trust":false},"include":["dbo.*",-7],)"
              R"("empty":[],"none":{},"ratio":0.1})");
}

TEST(JsonWriter, EscapingModes)
{
    const struct {
        const char* name;
        QString text;
        const char* byDefault;
        const char* relaxed;
    } cases[] = {
        {"plain", u"abc 123"_s, "\"abc 123\"", "\"abc 123\""},
        {"quote and backslash", u"a\"b\\c"_s, R"("a\u0022b\\c")", R"("a\"b\\c")"},
        {"short control forms", u"\b\t\n\f\r"_s, R"("\b\t\n\f\r")", R"("\b\t\n\f\r")"},
        {"other controls", QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F), R"("\u0001\u001F\u007F")",
         R"("\u0001\u001F\u007F")"},
        {"html-sensitive", u"<a href='x'>&+`"_s, R"("\u003Ca href=\u0027x\u0027\u003E\u0026\u002B\u0060")",
         R"("<a href='x'>&+`")"},
        {"letters beyond ASCII", u"café Ω ж"_s, R"("caf\u00E9 \u03A9 \u0436")", "\"caf\xC3\xA9 \xCE\xA9 \xD0\xB6\""},
        {"beyond the basic plane", u"😀"_s, R"("\uD83D\uDE00")", R"("\uD83D\uDE00")"},
        {"invisible and separators", QString(QChar(0x200B)) + QChar(0x2028) + QChar(0xE000) + QChar(0xFFFF),
         R"("\u200B\u2028\uE000\uFFFF")", R"("\u200B\u2028\uE000\uFFFF")"},
    };
    for (const auto& c : cases) {
        const JsonValue value = JsonValue::String(c.text);
        EXPECT_EQ(JsonWriter::Write(value), QByteArray(c.byDefault)) << c.name;
        EXPECT_EQ(JsonWriter::Write(value, {.Escaping = JsonEscaping::Relaxed}), QByteArray(c.relaxed)) << c.name;
        // Whatever the escaping, the reader gets the same text back.
        EXPECT_EQ(JsonReader::Parse(JsonWriter::Write(value)).AsString(), c.text) << c.name;
        EXPECT_EQ(JsonReader::Parse(JsonWriter::Write(value, {.Escaping = JsonEscaping::Relaxed})).AsString(), c.text)
            << c.name;
    }
    JsonWriter names;
    names.StartObject();
    names.Name(u"<key>"_s);
    names.Number(1);
    names.EndObject();
    EXPECT_EQ(names.Bytes(), R"({"\u003Ckey\u003E":1})") << "names are escaped like values";
}

TEST(JsonWriter, RefusesWhatWouldNotReadBack)
{
    EXPECT_THROW(JsonWriter::Write(JsonValue::String(QString(QChar(0xD800)))), ArgumentException);
    EXPECT_THROW(JsonValue::Number(std::numeric_limits<double>::infinity()), ArgumentException);
    EXPECT_THROW(JsonValue::RawNumber("01"), ArgumentException);
    EXPECT_THROW(JsonValue::RawNumber("1."), ArgumentException);
    EXPECT_EQ(JsonWriter::Write(JsonValue::RawNumber("-0.5E-7")), "-0.5E-7");
    EXPECT_EQ(JsonWriter::Write(JsonValue::Number(5)), "5") << "a plain int is an integer, not a double";

    const struct { const char* name; void (*misuse)(JsonWriter&); } cases[] = {
        {"value without a name", [](JsonWriter& w) { w.StartObject(); w.Null(); }},
        {"name in an array", [](JsonWriter& w) { w.StartArray(); w.Name(u"a"_s); }},
        {"two names", [](JsonWriter& w) { w.StartObject(); w.Name(u"a"_s); w.Name(u"b"_s); }},
        {"close a name without value", [](JsonWriter& w) { w.StartObject(); w.Name(u"a"_s); w.EndObject(); }},
        {"wrong bracket", [](JsonWriter& w) { w.StartObject(); w.EndArray(); }},
        {"close nothing", [](JsonWriter& w) { w.EndObject(); }},
        {"two roots", [](JsonWriter& w) { w.Null(); w.Null(); }},
    };
    for (const auto& c : cases) {
        JsonWriter writer;
        EXPECT_THROW(c.misuse(writer), InvalidOperationException) << c.name;
    }
}

TEST(JsonWriter, RoundTripsThroughTheReader)
{
    const JsonValue doc = Sample();
    EXPECT_EQ(JsonReader::Parse(JsonWriter::Write(doc, {.Indented = true})), doc);
    const QByteArray text = R"({"b":[1,2.50,{"c":"\u00e9"}],"a":-0,"n":1E300})";
    const JsonValue read = JsonReader::Parse(text);
    // Numbers keep their text, so nothing is rounded or reformatted on the way through.
    EXPECT_EQ(JsonWriter::Write(read, {.Escaping = JsonEscaping::Relaxed}),
              "{\"b\":[1,2.50,{\"c\":\"\xC3\xA9\"}],\"a\":-0,\"n\":1E300}");
    EXPECT_EQ(read.MemberOr(u"n"_s).ToDouble(), 1e300);
}

TEST(JsonWriter, ChangingACopyLeavesTheOriginal)
{
    const JsonValue original = Sample();
    JsonValue copy = original;
    copy.Set(u"tenantId"_s, JsonValue::String(u"t"_s));
    EXPECT_TRUE(original.MemberOr(u"tenantId"_s).IsNull());
    EXPECT_EQ(copy.MemberOr(u"tenantId"_s).AsString(), u"t"_s);
    EXPECT_NE(copy, original);
}
