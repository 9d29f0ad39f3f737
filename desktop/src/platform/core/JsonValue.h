#pragma once

#include "platform/core/OrderedMap.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The program's JSON document model, read by JsonReader and written by JsonWriter.
//
//   JsonValue doc = JsonReader::Parse(bytes);                       // throws JsonException
//   if (const JsonValue* name = doc.Member(u"name"_s); name && name->IsString()) use(name->AsString());
//   for (const JsonValue& item : doc.MemberOr(u"items"_s).Items()) ...
//   JsonValue made = JsonValue::Object();  made.Set(u"a"_s, JsonValue::String(u"x"_s));
//
// Objects keep their members in the order they were written or set; numbers keep the exact text
// they were read from (NumberText) and convert on request. Copies are cheap: containers are shared
// until one copy is changed.
namespace Tessary::Platform::Core {

class JsonValue;
using JsonArray = QList<JsonValue>;
class JsonObject;

class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    // The JSON null.
    JsonValue() = default;

    static JsonValue Bool(bool value);
    static JsonValue String(QString value);
    static JsonValue Number(qint64 value);
    static JsonValue Number(int value) { return Number(qint64(value)); }
    // Finite values only (ArgumentException otherwise), in the shortest text that reads back the same.
    static JsonValue Number(double value);
    // A number given as its JSON text, written as it stands (ArgumentException when not a JSON number).
    static JsonValue RawNumber(QByteArray text);
    static JsonValue Array(JsonArray items = {});
    static JsonValue Object();

    Kind Type() const noexcept { return m_kind; }
    bool IsNull() const noexcept { return m_kind == Kind::Null; }
    bool IsBool() const noexcept { return m_kind == Kind::Bool; }
    bool IsNumber() const noexcept { return m_kind == Kind::Number; }
    bool IsString() const noexcept { return m_kind == Kind::String; }
    bool IsArray() const noexcept { return m_kind == Kind::Array; }
    bool IsObject() const noexcept { return m_kind == Kind::Object; }

    // Kind-specific reads throw InvalidOperationException on another kind: test the kind first.
    bool AsBool() const;
    const QString& AsString() const;
    // The number's JSON text exactly as read or made.
    const QByteArray& NumberText() const;
    // The number as a 64-bit integer; none when it has a fraction or exponent, or does not fit.
    std::optional<qint64> ToInt64() const;
    // The number as the nearest double; none when it is out of range.
    std::optional<double> ToDouble() const;

    // Array items (empty for any other kind, so lookups chain safely).
    const JsonArray& Items() const;
    // Object members in order (empty for any other kind).
    const JsonObject& Members() const;

    // The member with exactly this name, or null (also when this is not an object).
    const JsonValue* Member(const QString& name) const;
    // The last member whose name equals this one ignoring case (ordinal upper-casing), or null.
    const JsonValue* MemberIgnoreCase(const QString& name) const;
    // The member's value, or a JSON null when it is absent.
    const JsonValue& MemberOr(const QString& name) const;

    // Appends to an array (InvalidOperationException on another kind).
    void Append(JsonValue item);
    // Sets an object member: an existing name keeps its place (InvalidOperationException on another kind).
    void Set(const QString& name, JsonValue value);

    // Where the reader found the value, zero-based; -1 for values made in code. For objects and
    // arrays the opening bracket, for other values the byte after their last one.
    qint64 Line() const noexcept { return m_line; }
    qint64 BytePositionInLine() const noexcept { return m_position; }
    void SetPosition(qint64 line, qint64 bytePositionInLine) noexcept;
    // The value's own bytes in the text it was read from, [SourceStart, SourceEnd), so a caller can
    // show a value exactly as written; -1 for values made in code.
    qint64 SourceStart() const noexcept { return m_sourceStart; }
    qint64 SourceEnd() const noexcept { return m_sourceEnd; }
    void SetSource(qint64 start, qint64 end) noexcept { m_sourceStart = start; m_sourceEnd = end; }

    // Same kind and content; numbers compare by their text; positions do not count.
    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    QString m_string;
    QByteArray m_number;
    std::shared_ptr<JsonArray> m_array;
    std::shared_ptr<JsonObject> m_object;
    qint64 m_line = -1;
    qint64 m_position = -1;
    qint64 m_sourceStart = -1;
    qint64 m_sourceEnd = -1;
};

// Object members by exact name, in insertion order.
class JsonObject : public OrderedMap<QString, JsonValue> {
public:
    using OrderedMap::OrderedMap;
};

} // namespace Tessary::Platform::Core
