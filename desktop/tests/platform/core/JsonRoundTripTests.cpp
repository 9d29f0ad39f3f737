#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/core/JsonWriter.h"

#include <gtest/gtest.h>
#include <random>

using namespace Qt::StringLiterals;
using namespace Tessary::Platform::Core;

namespace {

QString RandomText(std::mt19937& random)
{
    // Characters every escaping rule treats differently, surrogate pairs included.
    static const QString pool = u"aZ09 \"\\/\b\f\n\r\t\u0001\u001f\u007f\u0080<>&'+`éΩж\u00ad\u200b\u2028\ue000\uffff"_s;
    QString text;
    const int length = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < length; ++i) {
        if (std::uniform_int_distribution<int>(0, 9)(random) == 0)
            text += u"😀"_s;
        else
            text += pool[std::uniform_int_distribution<qsizetype>(0, pool.size() - 1)(random)];
    }
    return text;
}

JsonValue RandomValue(std::mt19937& random, int depth)
{
    switch (std::uniform_int_distribution<int>(0, depth > 3 ? 3 : 5)(random)) {
    case 0:
        return JsonValue();
    case 1:
        return JsonValue::Bool(random() % 2 == 0);
    case 2:
        return random() % 2 ? JsonValue::Number(qint64(random()) - qint64(random()))
                            : JsonValue::Number(std::uniform_real_distribution<double>(-1e6, 1e6)(random));
    case 3:
        return JsonValue::String(RandomText(random));
    case 4: {
        JsonValue array = JsonValue::Array();
        for (int i = std::uniform_int_distribution<int>(0, 4)(random); i > 0; --i)
            array.Append(RandomValue(random, depth + 1));
        return array;
    }
    default: {
        JsonValue object = JsonValue::Object();
        for (int i = std::uniform_int_distribution<int>(0, 4)(random); i > 0; --i)
            object.Set(RandomText(random), RandomValue(random, depth + 1));
        return object;
    }
    }
}

} // namespace

TEST(JsonRoundTrip, EveryWrittenDocumentReadsBackEqual)
{
    std::mt19937 random(20261221);
    const JsonWriteOptions modes[] = {
        {},
        {.Indented = true},
        {.Escaping = JsonEscaping::Relaxed},
        {.Indented = true, .Indent = u"\t"_s, .NewLine = u"\n"_s, .Escaping = JsonEscaping::Relaxed},
    };
    for (int round = 0; round < 500; ++round) {
        const JsonValue value = RandomValue(random, 0);
        for (const JsonWriteOptions& mode : modes) {
            const QByteArray text = JsonWriter::Write(value, mode);
            EXPECT_EQ(JsonReader::Parse(text), value) << text.toStdString();
            if (mode.Escaping == JsonEscaping::Default) {
                for (char c : text)
                    ASSERT_TRUE(c >= 0 && c != 0x7F) << "default escaping writes ASCII only: " << text.toStdString();
            }
        }
    }
}

TEST(JsonRoundTrip, DamagedTextsFailCleanlyWithPositionsInsideTheText)
{
    std::mt19937 random(7);
    const QByteArray seeds[] = {
        R"({"source": {"server": "db", "signIn": "sql", "user": "u"}, "include": ["dbo.*", "x"], "n": -1.5e3})",
        "{\r\n  // c\r\n  \"a\": [1, 2, {\"b\": null},],\r\n  /* d */ \"e\": true,\r\n}",
        "[\"\\u00e9\\ud83d\\ude00\", \"caf\xC3\xA9\"]",
    };
    const char inserts[] = {'{', '}', '[', ']', '"', '\\', ',', ':', '/', '*', '\n', '\0', 'x', '\xff', '\xc3'};
    int failures = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray text = seeds[round % 3];
        for (int edits = 1 + random() % 3; edits > 0; --edits) {
            const qsizetype at = std::uniform_int_distribution<qsizetype>(0, text.size() - 1)(random);
            switch (random() % 3) {
            case 0: text.remove(at, 1); break;
            case 1: text.insert(at, inserts[random() % sizeof inserts]); break;
            default: text[at] = inserts[random() % sizeof inserts];
            }
        }
        try {
            JsonReader::Parse(text, {.AllowComments = true, .AllowTrailingCommas = true});
        } catch (const JsonException& e) {
            ++failures;
            ASSERT_TRUE(e.LineNumber() && e.BytePositionInLine());
            qsizetype lineStart = 0;
            for (qint64 line = 0; line < *e.LineNumber(); ++line) {
                lineStart = text.indexOf('\n', lineStart);
                ASSERT_GE(lineStart, 0) << "line beyond the text: " << text.toStdString();
                ++lineStart;
            }
            ASSERT_GE(*e.BytePositionInLine(), 0);
            ASSERT_LE(lineStart + *e.BytePositionInLine(), text.size()) << text.toStdString();
            ASSERT_TRUE(e.Path().startsWith(u'$'));
        }
    }
    EXPECT_GT(failures, 1000) << "the edits should break most texts";
}
