#include "platform/core/Exceptions.h"
#include "platform/core/JsonRead.h"
#include "platform/core/JsonReader.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace Tessary::Platform::Core;

namespace {

struct Failure {
    QString message;
    QString path;
    std::optional<qint64> line;
    std::optional<qint64> position;
};

Failure FailureOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const JsonException& failure) {
        return {failure.Message(), failure.Path(), failure.LineNumber(), failure.BytePositionInLine()};
    }
    return {u"no failure"_s, {}, {}, {}};
}

} // namespace

TEST(JsonRead, GivesValuesOfTheWantedKind)
{
    const JsonValue doc = JsonReader::Parse(
        R"({"s": "x", "o": {}, "a": [1], "i": -2147483648, "l": 9223372036854775807, "n": null})");
    EXPECT_EQ(JsonRead::String(doc.MemberOr(u"s"_s), u"$.s"_s), u"x"_s);
    EXPECT_TRUE(JsonRead::Object(doc.MemberOr(u"o"_s), u"$.o"_s).IsObject());
    EXPECT_EQ(JsonRead::Array(doc.MemberOr(u"a"_s), u"$.a"_s).size(), 1);
    EXPECT_EQ(JsonRead::Int32(doc.MemberOr(u"i"_s), u"$.i"_s), -2147483647 - 1);
    EXPECT_EQ(JsonRead::Int64(doc.MemberOr(u"l"_s), u"$.l"_s), 9223372036854775807LL);
    EXPECT_EQ(JsonRead::OptionalString(doc, u"n"_s, u"$"_s), std::nullopt);
    EXPECT_EQ(JsonRead::OptionalString(doc, u"missing"_s, u"$"_s), std::nullopt);
    EXPECT_EQ(JsonRead::OptionalInt32(doc, u"i"_s, u"$"_s), -2147483647 - 1);
}

TEST(JsonRead, NamesThePathAndPlaceOfAValueOfAnotherKind)
{
    const JsonValue doc = JsonReader::Parse("{\n  \"index\": 2147483648,\n  \"frac\": 1.0, \"items\": [true, {}]\n}");
    const struct {
        const char* name;
        std::function<void()> read;
        QString message;
    } cases[] = {
        {"too big for 32 bits", [&] { JsonRead::OptionalInt32(doc, u"index"_s, u"$"_s); },
         u"The JSON value at $.index is not a 32-bit whole number."_s},
        {"a fraction", [&] { JsonRead::Int64(doc.MemberOr(u"frac"_s), u"$.frac"_s); },
         u"The JSON value at $.frac is not a 64-bit whole number."_s},
        {"a boolean for a string", [&] { JsonRead::String(doc.MemberOr(u"items"_s).Items()[0], u"$.items[0]"_s); },
         u"The JSON value at $.items[0] is not a string."_s},
        {"an object for an array", [&] { JsonRead::Array(doc.MemberOr(u"items"_s).Items()[1], u"$.items[1]"_s); },
         u"The JSON value at $.items[1] is not an array."_s},
        {"an array for an object", [&] { JsonRead::Object(doc.MemberOr(u"items"_s), u"$.items"_s); },
         u"The JSON value at $.items is not an object."_s},
        {"a missing member", [&] { JsonRead::Required(doc, u"id"_s, u"$"_s); }, u"The JSON value at $.id is missing."_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureOf(c.read).message, c.message) << c.name;

    const Failure index = FailureOf([&] { JsonRead::OptionalInt32(doc, u"index"_s, u"$"_s); });
    EXPECT_EQ(index.path, u"$.index"_s);
    EXPECT_EQ(index.line, 1);
    EXPECT_EQ(index.position, 21);
}
