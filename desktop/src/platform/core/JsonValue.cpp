#include "platform/core/JsonValue.h"

#include "platform/core/Exceptions.h"
#include "platform/core/OrdinalText.h"

#include <charconv>
#include <cmath>

namespace Tessary::Platform::Core {

namespace {

const JsonArray& EmptyArray()
{
    static const JsonArray empty;
    return empty;
}

const JsonObject& EmptyObject()
{
    static const JsonObject empty;
    return empty;
}

const JsonValue& NullValue()
{
    static const JsonValue null;
    return null;
}

// RFC 8259 number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(const QByteArray& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digit = [&](qsizetype at) { return at < n && text[at] >= '0' && text[at] <= '9'; };
    if (i < n && text[i] == '-')
        ++i;
    if (!digit(i))
        return false;
    if (text[i] == '0')
        ++i;
    else
        while (digit(i))
            ++i;
    if (i < n && text[i] == '.') {
        ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    return i == n;
}

[[noreturn]] void WrongKind(const char* wanted)
{
    throw InvalidOperationException(QStringLiteral("The JSON value is not %1.").arg(QLatin1String(wanted)));
}

} // namespace

JsonValue JsonValue::Bool(bool value)
{
    JsonValue v;
    v.m_kind = Kind::Bool;
    v.m_bool = value;
    return v;
}

JsonValue JsonValue::String(QString value)
{
    JsonValue v;
    v.m_kind = Kind::String;
    v.m_string = std::move(value);
    return v;
}

JsonValue JsonValue::Number(qint64 value)
{
    JsonValue v;
    v.m_kind = Kind::Number;
    v.m_number = QByteArray::number(value);
    return v;
}

JsonValue JsonValue::Number(double value)
{
    if (!std::isfinite(value))
        throw ArgumentException(QStringLiteral("JSON has no form for an infinite or undefined number."),
                                QStringLiteral("value"));
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    JsonValue v;
    v.m_kind = Kind::Number;
    v.m_number = QByteArray(buffer, result.ptr - buffer);
    return v;
}

JsonValue JsonValue::RawNumber(QByteArray text)
{
    if (!IsJsonNumber(text))
        throw ArgumentException(QStringLiteral("The text is not a JSON number."), QStringLiteral("text"));
    JsonValue v;
    v.m_kind = Kind::Number;
    v.m_number = std::move(text);
    return v;
}

JsonValue JsonValue::Array(JsonArray items)
{
    JsonValue v;
    v.m_kind = Kind::Array;
    v.m_array = std::make_shared<JsonArray>(std::move(items));
    return v;
}

JsonValue JsonValue::Object()
{
    JsonValue v;
    v.m_kind = Kind::Object;
    v.m_object = std::make_shared<JsonObject>();
    return v;
}

bool JsonValue::AsBool() const
{
    if (m_kind != Kind::Bool)
        WrongKind("a boolean");
    return m_bool;
}

const QString& JsonValue::AsString() const
{
    if (m_kind != Kind::String)
        WrongKind("a string");
    return m_string;
}

const QByteArray& JsonValue::NumberText() const
{
    if (m_kind != Kind::Number)
        WrongKind("a number");
    return m_number;
}

std::optional<qint64> JsonValue::ToInt64() const
{
    const QByteArray& text = NumberText();
    qint64 value = 0;
    const auto result = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.constData() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> JsonValue::ToDouble() const
{
    const QByteArray& text = NumberText();
    double value = 0;
    const auto result = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.constData() + text.size())
        return std::nullopt;
    return value;
}

const JsonArray& JsonValue::Items() const
{
    return m_kind == Kind::Array ? *m_array : EmptyArray();
}

const JsonObject& JsonValue::Members() const
{
    return m_kind == Kind::Object ? *m_object : EmptyObject();
}

const JsonValue* JsonValue::Member(const QString& name) const
{
    return m_kind == Kind::Object ? m_object->Find(name) : nullptr;
}

const JsonValue* JsonValue::MemberIgnoreCase(const QString& name) const
{
    const JsonValue* found = nullptr;
    for (const auto& [key, value] : Members())
        if (OrdinalText::EqualsIgnoreCase(key, name))
            found = &value;
    return found;
}

const JsonValue& JsonValue::MemberOr(const QString& name) const
{
    const JsonValue* found = Member(name);
    return found ? *found : NullValue();
}

void JsonValue::Append(JsonValue item)
{
    if (m_kind != Kind::Array)
        WrongKind("an array");
    if (m_array.use_count() > 1)
        m_array = std::make_shared<JsonArray>(*m_array);
    m_array->append(std::move(item));
}

void JsonValue::Set(const QString& name, JsonValue value)
{
    if (m_kind != Kind::Object)
        WrongKind("an object");
    if (m_object.use_count() > 1)
        m_object = std::make_shared<JsonObject>(*m_object);
    m_object->Set(name, std::move(value));
}

void JsonValue::SetPosition(qint64 line, qint64 bytePositionInLine) noexcept
{
    m_line = line;
    m_position = bytePositionInLine;
}

bool operator==(const JsonValue& a, const JsonValue& b)
{
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case JsonValue::Kind::Null:
        return true;
    case JsonValue::Kind::Bool:
        return a.m_bool == b.m_bool;
    case JsonValue::Kind::Number:
        return a.m_number == b.m_number;
    case JsonValue::Kind::String:
        return a.m_string == b.m_string;
    case JsonValue::Kind::Array:
        return *a.m_array == *b.m_array;
    case JsonValue::Kind::Object:
        return *a.m_object == *b.m_object;
    }
    return false;
}

} // namespace Tessary::Platform::Core
