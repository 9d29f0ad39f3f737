#pragma once

#include "platform/core/JsonValue.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace Tessary::Platform::Core {

// Which characters of strings and names are written as escapes. In both modes '\b', '\t', '\n',
// '\f', '\r' and '\\' use their two-character forms, other escapes are "\uXXXX" with upper-case
// hex digits, and characters beyond U+FFFF are escaped as their two surrogates.
enum class JsonEscaping {
    // Only printable ASCII other than '"', '&', '\'', '+', '<', '>', '\\' and '`' stands as it is;
    // '"' is written "\u0022". Everything else, all non-ASCII included, is escaped.
    Default,
    // '"' is written "\"". Escaped besides: control characters (U+0000–U+001F, U+007F–U+009F) and
    // characters that are not printable or not assigned (format, private-use, unassigned, line and
    // paragraph separators). Other non-ASCII characters and '<', '>', '&', '\'' stand as they are.
    Relaxed,
};

struct JsonWriteOptions {
    // Compact writes no white space at all. Indented puts every member and array item on its own
    // line, Indent once per level, "name": value with one blank after the colon, and empty objects
    // and arrays as "{}" and "[]". No line break follows the last closing bracket.
    bool Indented = false;
    QString Indent = QStringLiteral("  ");
    QString NewLine = QStringLiteral("\r\n");
    JsonEscaping Escaping = JsonEscaping::Default;
};

// Writes UTF-8 JSON byte for byte as told, in the order the calls come:
//
//   JsonWriter w({.Indented = true});
//   w.StartObject(); w.Name(u"theme"_s); w.String(u"Dark"_s); w.EndObject();
//   AtomicFile::WriteAllBytes(path, w.Bytes());
//
// Calls out of order (a value where a name must come, a name in an array, closing what is not
// open) and strings holding a lone surrogate throw InvalidOperationException / ArgumentException.
class JsonWriter {
public:
    explicit JsonWriter(JsonWriteOptions options = {});

    void StartObject();
    void EndObject();
    void StartArray();
    void EndArray();
    void Name(const QString& name);
    void String(const QString& value);
    void Bool(bool value);
    void Null();
    void Number(qint64 value);
    void Number(int value) { Number(qint64(value)); }
    void Number(double value);
    // The value with all it holds, objects' members in their order.
    void Value(const JsonValue& value);

    // The text written so far; complete once every container is closed.
    const QByteArray& Bytes() const noexcept { return m_out; }

    // One value as a whole document.
    static QByteArray Write(const JsonValue& value, const JsonWriteOptions& options = {});

private:
    struct Level {
        bool isObject;
        int count = 0;
        bool nameWritten = false;
    };

    void BeforeValue();
    void Open(bool object, char bracket);
    void Close(bool object, char bracket);
    void NewLineAndIndent(std::size_t depth);
    void Quoted(const QString& text);
    void WriteNumberText(const QByteArray& text);

    JsonWriteOptions m_options;
    QByteArray m_indent;
    QByteArray m_newLine;
    QByteArray m_out;
    std::vector<Level> m_levels;
    bool m_rootWritten = false;
};

} // namespace Tessary::Platform::Core
