#pragma once

#include "platform/core/JsonValue.h"

#include <QString>

#include <optional>

// Typed reads of a parsed document that name the value's path when it is of another kind:
//
//   const JsonValue& root = JsonRead::Object(doc, u"$"_s);
//   qint32 index = JsonRead::Int32(*root.Member(u"index"_s), u"$.index"_s);
//
// A value of the wrong kind throws JsonException "The JSON value at $.index is not a 32-bit whole
// number." with the path and the place the reader found the value.
namespace Tessary::Platform::Core::JsonRead {

const JsonValue& Object(const JsonValue& value, const QString& path);
const JsonArray& Array(const JsonValue& value, const QString& path);
const QString& String(const JsonValue& value, const QString& path);
// A number without fraction or exponent that fits the type.
qint32 Int32(const JsonValue& value, const QString& path);
qint64 Int64(const JsonValue& value, const QString& path);

// The member of an object; JsonException "The JSON value at $.index is missing." when absent.
const JsonValue& Required(const JsonValue& object, const QString& name, const QString& objectPath);

// The member of an object read as that kind; none when the member is absent or JSON null.
std::optional<QString> OptionalString(const JsonValue& object, const QString& name, const QString& objectPath);
std::optional<qint32> OptionalInt32(const JsonValue& object, const QString& name, const QString& objectPath);
std::optional<qint64> OptionalInt64(const JsonValue& object, const QString& name, const QString& objectPath);

// The failure for a value that is not what was wanted ("a string", "an object", ...).
[[noreturn]] void WrongKind(const JsonValue& value, const QString& path, const QString& wanted);

} // namespace Tessary::Platform::Core::JsonRead
