#include "platform/core/JsonRead.h"

#include "platform/core/Exceptions.h"
#include "platform/core/JsonPath.h"

#include <limits>

namespace Tessary::Platform::Core::JsonRead {

void WrongKind(const JsonValue& value, const QString& path, const QString& wanted)
{
    // The reader places objects and arrays at their opening bracket and other values after their
    // last byte; the failure is reported after the token that shows the kind.
    std::optional<qint64> line;
    std::optional<qint64> position;
    if (value.Line() >= 0) {
        line = value.Line();
        position = value.BytePositionInLine() + (value.IsArray() || value.IsObject() ? 1 : 0);
    }
    throw JsonException(QStringLiteral("The JSON value at ") + path + QStringLiteral(" is not ") + wanted + u'.', path,
                        line, position);
}

const JsonValue& Object(const JsonValue& value, const QString& path)
{
    if (!value.IsObject())
        WrongKind(value, path, QStringLiteral("an object"));
    return value;
}

const JsonArray& Array(const JsonValue& value, const QString& path)
{
    if (!value.IsArray())
        WrongKind(value, path, QStringLiteral("an array"));
    return value.Items();
}

const QString& String(const JsonValue& value, const QString& path)
{
    if (!value.IsString())
        WrongKind(value, path, QStringLiteral("a string"));
    return value.AsString();
}

qint64 Int64(const JsonValue& value, const QString& path)
{
    const std::optional<qint64> number = value.IsNumber() ? value.ToInt64() : std::nullopt;
    if (!number)
        WrongKind(value, path, QStringLiteral("a 64-bit whole number"));
    return *number;
}

qint32 Int32(const JsonValue& value, const QString& path)
{
    const std::optional<qint64> number = value.IsNumber() ? value.ToInt64() : std::nullopt;
    if (!number || *number < std::numeric_limits<qint32>::min() || *number > std::numeric_limits<qint32>::max())
        WrongKind(value, path, QStringLiteral("a 32-bit whole number"));
    return qint32(*number);
}

const JsonValue& Required(const JsonValue& object, const QString& name, const QString& objectPath)
{
    const JsonValue* member = object.Member(name);
    if (!member) {
        const QString path = JsonPath::Member(objectPath, name);
        std::optional<qint64> line;
        std::optional<qint64> position;
        if (object.Line() >= 0) {
            line = object.Line();
            position = object.BytePositionInLine() + 1;
        }
        throw JsonException(QStringLiteral("The JSON value at ") + path + QStringLiteral(" is missing."), path, line,
                            position);
    }
    return *member;
}

namespace {

template <class Read>
auto OptionalMember(const JsonValue& object, const QString& name, const QString& objectPath, Read read)
    -> std::optional<std::decay_t<decltype(read(object, objectPath))>>
{
    const JsonValue* member = object.Member(name);
    if (!member || member->IsNull())
        return std::nullopt;
    return read(*member, JsonPath::Member(objectPath, name));
}

} // namespace

std::optional<QString> OptionalString(const JsonValue& object, const QString& name, const QString& objectPath)
{
    return OptionalMember(object, name, objectPath, [](const JsonValue& v, const QString& p) { return String(v, p); });
}

std::optional<qint32> OptionalInt32(const JsonValue& object, const QString& name, const QString& objectPath)
{
    return OptionalMember(object, name, objectPath, [](const JsonValue& v, const QString& p) { return Int32(v, p); });
}

std::optional<qint64> OptionalInt64(const JsonValue& object, const QString& name, const QString& objectPath)
{
    return OptionalMember(object, name, objectPath, [](const JsonValue& v, const QString& p) { return Int64(v, p); });
}

} // namespace Tessary::Platform::Core::JsonRead
