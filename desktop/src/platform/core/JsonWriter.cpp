#include "platform/core/JsonWriter.h"

#include "platform/core/Exceptions.h"

#include <QChar>

namespace Tessary::Platform::Core {

namespace {

bool StandsAsIsDefault(char32_t c)
{
    if (c < 0x20 || c > 0x7E)
        return false;
    switch (c) {
    case '"': case '&': case '\'': case '+': case '<': case '>': case '\\': case '`':
        return false;
    default:
        return true;
    }
}

bool StandsAsIsRelaxed(char32_t c)
{
    if (c < 0x20 || c == '"' || c == '\\')
        return false;
    if (c < 0x7F)
        return true;
    // Beyond the basic plane everything is escaped, as the standard relaxed encoder does.
    if (c > 0xFFFF)
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

void AppendUnitEscape(QByteArray& out, char16_t unit)
{
    static const char hex[] = "0123456789ABCDEF";
    out += "\\u";
    out += hex[(unit >> 12) & 0xF];
    out += hex[(unit >> 8) & 0xF];
    out += hex[(unit >> 4) & 0xF];
    out += hex[unit & 0xF];
}

void AppendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

JsonWriter::JsonWriter(JsonWriteOptions options)
    : m_options(std::move(options)), m_indent(m_options.Indent.toUtf8()), m_newLine(m_options.NewLine.toUtf8())
{
}

void JsonWriter::NewLineAndIndent(std::size_t depth)
{
    m_out += m_newLine;
    for (std::size_t i = 0; i < depth; ++i)
        m_out += m_indent;
}

void JsonWriter::BeforeValue()
{
    if (m_levels.empty()) {
        if (m_rootWritten)
            throw InvalidOperationException(QStringLiteral("A JSON document holds one value only."));
        m_rootWritten = true;
        return;
    }
    Level& level = m_levels.back();
    if (level.isObject) {
        if (!level.nameWritten)
            throw InvalidOperationException(QStringLiteral("A member's value was written without its name."));
        level.nameWritten = false;
        return;
    }
    if (level.count++ > 0)
        m_out += ',';
    if (m_options.Indented)
        NewLineAndIndent(m_levels.size());
}

void JsonWriter::Name(const QString& name)
{
    if (m_levels.empty() || !m_levels.back().isObject || m_levels.back().nameWritten)
        throw InvalidOperationException(QStringLiteral("A member name was written outside an object."));
    Level& level = m_levels.back();
    if (level.count++ > 0)
        m_out += ',';
    if (m_options.Indented)
        NewLineAndIndent(m_levels.size());
    Quoted(name);
    m_out += m_options.Indented ? ": " : ":";
    level.nameWritten = true;
}

void JsonWriter::Open(bool object, char bracket)
{
    BeforeValue();
    m_out += bracket;
    m_levels.push_back(Level{object});
}

void JsonWriter::Close(bool object, char bracket)
{
    if (m_levels.empty() || m_levels.back().isObject != object || m_levels.back().nameWritten)
        throw InvalidOperationException(QStringLiteral("A JSON container was closed out of order."));
    const bool hadItems = m_levels.back().count > 0;
    m_levels.pop_back();
    if (hadItems && m_options.Indented)
        NewLineAndIndent(m_levels.size());
    m_out += bracket;
}

void JsonWriter::StartObject() { Open(true, '{'); }
void JsonWriter::EndObject() { Close(true, '}'); }
void JsonWriter::StartArray() { Open(false, '['); }
void JsonWriter::EndArray() { Close(false, ']'); }

void JsonWriter::String(const QString& value)
{
    BeforeValue();
    Quoted(value);
}

void JsonWriter::Bool(bool value)
{
    BeforeValue();
    m_out += value ? "true" : "false";
}

void JsonWriter::Null()
{
    BeforeValue();
    m_out += "null";
}

void JsonWriter::Number(qint64 value)
{
    WriteNumberText(JsonValue::Number(value).NumberText());
}

void JsonWriter::Number(double value)
{
    WriteNumberText(JsonValue::Number(value).NumberText());
}

void JsonWriter::WriteNumberText(const QByteArray& text)
{
    BeforeValue();
    m_out += text;
}

void JsonWriter::Value(const JsonValue& value)
{
    switch (value.Type()) {
    case JsonValue::Kind::Null:
        Null();
        break;
    case JsonValue::Kind::Bool:
        Bool(value.AsBool());
        break;
    case JsonValue::Kind::Number:
        WriteNumberText(value.NumberText());
        break;
    case JsonValue::Kind::String:
        String(value.AsString());
        break;
    case JsonValue::Kind::Array:
        StartArray();
        for (const JsonValue& item : value.Items())
            Value(item);
        EndArray();
        break;
    case JsonValue::Kind::Object:
        StartObject();
        for (const auto& [name, member] : value.Members()) {
            Name(name);
            Value(member);
        }
        EndObject();
        break;
    }
}

void JsonWriter::Quoted(const QString& text)
{
    const bool relaxed = m_options.Escaping == JsonEscaping::Relaxed;
    m_out += '"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        char32_t c = unit;
        bool pair = false;
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            pair = true;
        } else if (QChar::isSurrogate(unit)) {
            throw ArgumentException(QStringLiteral("The text holds a lone surrogate, which JSON cannot carry."),
                                    QStringLiteral("text"));
        }
        if (relaxed ? StandsAsIsRelaxed(c) : StandsAsIsDefault(c)) {
            AppendUtf8(m_out, c);
        } else {
            switch (c) {
            case '\b': m_out += "\\b"; break;
            case '\t': m_out += "\\t"; break;
            case '\n': m_out += "\\n"; break;
            case '\f': m_out += "\\f"; break;
            case '\r': m_out += "\\r"; break;
            case '\\': m_out += "\\\\"; break;
            case '"':
                if (relaxed)
                    m_out += "\\\"";
                else
                    AppendUnitEscape(m_out, unit);
                break;
            default:
                AppendUnitEscape(m_out, unit);
                if (pair)
                    AppendUnitEscape(m_out, text[i + 1].unicode());
            }
        }
        if (pair)
            ++i;
    }
    m_out += '"';
}

QByteArray JsonWriter::Write(const JsonValue& value, const JsonWriteOptions& options)
{
    JsonWriter writer(options);
    writer.Value(value);
    return writer.Bytes();
}

} // namespace Tessary::Platform::Core
