#include "platform/core/JsonReader.h"

#include "platform/core/Exceptions.h"
#include "platform/core/JsonPath.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstring>
#include <vector>

namespace Tessary::Platform::Core {

namespace {

// Turns byte offsets into zero-based line and byte-in-line; offsets arrive in increasing order.
class LineCounter {
public:
    explicit LineCounter(const QByteArray& text) : m_text(text) {}

    std::pair<qint64, qint64> At(qint64 offset)
    {
        if (offset < m_scanned) {
            m_scanned = 0;
            m_line = 0;
            m_lineStart = 0;
        }
        for (; m_scanned < offset && m_scanned < m_text.size(); ++m_scanned)
            if (m_text[m_scanned] == '\n') {
                ++m_line;
                m_lineStart = m_scanned + 1;
            }
        return {m_line, offset - m_lineStart};
    }

private:
    const QByteArray& m_text;
    qint64 m_scanned = 0;
    qint64 m_line = 0;
    qint64 m_lineStart = 0;
};

// QString::fromUtf8 drops a leading byte-order mark; at the start of a string or name it is data.
QString Utf8Text(const char* text, rapidjson::SizeType length)
{
    QString decoded = QString::fromUtf8(text, length);
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        decoded.prepend(QChar(0xFEFF));
    return decoded;
}

// The first byte of the next value at or after offset: RapidJSON reports a value only once it has
// read it, so its start is found by stepping over what may stand between two tokens.
qint64 SkipToValue(const QByteArray& text, qint64 offset)
{
    while (offset < text.size()) {
        const char c = text[offset];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':') {
            ++offset;
        } else if (c == '/' && offset + 1 < text.size() && text[offset + 1] == '/') {
            const qint64 end = text.indexOf('\n', offset);
            offset = end < 0 ? text.size() : end + 1;
        } else if (c == '/' && offset + 1 < text.size() && text[offset + 1] == '*') {
            const qint64 end = text.indexOf("*/", offset + 2);
            offset = end < 0 ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return offset;
}

// Builds the document from RapidJSON's events and remembers where each value stood.
class DomBuilder {
public:
    DomBuilder(const QByteArray& text, const rapidjson::MemoryStream& stream, qint64 base, LineCounter& lines,
               int maxDepth)
        : m_text(text), m_stream(stream), m_base(base), m_lines(lines), m_maxDepth(maxDepth), m_last(base) {}

    bool Null() { return Add(JsonValue()); }
    bool Bool(bool b) { return Add(JsonValue::Bool(b)); }
    // Numbers arrive as text (kParseNumbersAsStringsFlag); the typed handlers are never called.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        return Add(JsonValue::RawNumber(QByteArray(text, length)));
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        return Add(JsonValue::String(Utf8Text(text, length)));
    }
    bool StartObject() { return Open(JsonValue::Object()); }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        m_frames.back().key = Utf8Text(text, length);
        m_frames.back().hasKey = true;
        m_last = Offset();
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(JsonValue::Array()); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

    bool DepthExceeded() const { return m_depthExceeded; }
    JsonValue TakeRoot() { return std::move(m_root); }

    // The path of the value being read when reading stopped.
    QString Path() const
    {
        QString path = QString::fromUtf16(JsonPath::Root);
        for (const Frame& frame : m_frames) {
            if (frame.value.IsArray())
                path = JsonPath::Index(path, frame.value.Items().size());
            else if (frame.hasKey)
                path = JsonPath::Member(path, frame.key);
        }
        return path;
    }

private:
    struct Frame {
        JsonValue value;
        QString key;
        bool hasKey = false;
    };

    qint64 Offset() const { return m_base + static_cast<qint64>(m_stream.Tell()); }

    bool Add(JsonValue value)
    {
        const qint64 end = Offset();
        value.SetSource(SkipToValue(m_text, m_last), end);
        m_last = end;
        const auto [line, position] = m_lines.At(end);
        value.SetPosition(line, position);
        return Place(std::move(value));
    }

    bool Place(JsonValue value)
    {
        if (m_frames.empty()) {
            m_root = std::move(value);
            return true;
        }
        Frame& top = m_frames.back();
        if (top.value.IsArray())
            top.value.Append(std::move(value));
        else
            top.value.Set(top.key, std::move(value));
        return true;
    }

    bool Open(JsonValue container)
    {
        if (static_cast<int>(m_frames.size()) >= m_maxDepth) {
            m_depthExceeded = true;
            return false;
        }
        // The iterative parser reports a bracket before it takes it.
        const qint64 open = Offset();
        container.SetSource(open, -1);
        m_last = open + 1;
        const auto [line, position] = m_lines.At(open);
        container.SetPosition(line, position);
        m_frames.push_back(Frame{std::move(container), {}, false});
        return true;
    }

    bool Close()
    {
        JsonValue done = std::move(m_frames.back().value);
        m_frames.pop_back();
        m_last = Offset() + 1;
        done.SetSource(done.SourceStart(), m_last);
        return Place(std::move(done));
    }

    const QByteArray& m_text;
    const rapidjson::MemoryStream& m_stream;
    qint64 m_base;
    LineCounter& m_lines;
    int m_maxDepth;
    std::vector<Frame> m_frames;
    JsonValue m_root;
    bool m_depthExceeded = false;
    qint64 m_last;
};

[[noreturn]] void Fail(const QString& reason, const QString& path, LineCounter& lines, qint64 offset)
{
    const auto [line, position] = lines.At(offset);
    throw JsonException(QStringLiteral("The JSON text is not valid at %1 (line %2, byte %3): %4")
                            .arg(path)
                            .arg(line + 1)
                            .arg(position + 1)
                            .arg(reason),
                        path, line, position);
}

} // namespace

JsonValue JsonReader::Parse(const QByteArray& utf8, const JsonReadOptions& options)
{
    qint64 base = utf8.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // RapidJSON's memory stream reads a zero byte as the end of the text; JSON allows none anywhere.
    const qint64 zero = utf8.indexOf('\0', base);
    const qint64 end = zero < 0 ? utf8.size() : zero;

    LineCounter lines(utf8);
    rapidjson::MemoryStream stream(utf8.constData() + base, static_cast<size_t>(end - base));
    DomBuilder builder(utf8, stream, base, lines, options.MaxDepth);
    rapidjson::Reader reader;

    constexpr unsigned strict = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag |
                                rapidjson::kParseNumbersAsStringsFlag;
    rapidjson::ParseResult result;
    const unsigned extras = (options.AllowComments ? 1u : 0u) | (options.AllowTrailingCommas ? 2u : 0u);
    switch (extras) {
    case 0:
        result = reader.Parse<strict>(stream, builder);
        break;
    case 1:
        result = reader.Parse<strict | rapidjson::kParseCommentsFlag>(stream, builder);
        break;
    case 2:
        result = reader.Parse<strict | rapidjson::kParseTrailingCommasFlag>(stream, builder);
        break;
    default:
        result = reader.Parse<strict | rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(
            stream, builder);
        break;
    }

    if (result.IsError()) {
        const qint64 offset = base + static_cast<qint64>(result.Offset());
        if (builder.DepthExceeded())
            Fail(QStringLiteral("the text nests deeper than %1 levels.").arg(options.MaxDepth), builder.Path(),
                 lines, offset);
        const QString reason = QString::fromUtf8(rapidjson::GetParseError_En(result.Code()));
        Fail(reason.isEmpty() ? reason : reason.left(1).toLower() + reason.mid(1), builder.Path(), lines, offset);
    }
    if (zero >= 0)
        Fail(QStringLiteral("a zero byte cannot stand in JSON text."), QString::fromUtf16(JsonPath::Root), lines,
             zero);
    return builder.TakeRoot();
}

} // namespace Tessary::Platform::Core
