#pragma once

#include "platform/core/JsonValue.h"

#include <QByteArray>

namespace Tessary::Platform::Core {

// What a JSON text may hold beyond RFC 8259. The defaults are strict.
struct JsonReadOptions {
    // "//" line comments and "/* */" block comments are skipped as white space.
    bool AllowComments = false;
    // A comma may follow the last item of an array or object.
    bool AllowTrailingCommas = false;
    // Deeper nesting is refused rather than risked.
    int MaxDepth = 64;
};

// Reads UTF-8 JSON into a JsonValue (over RapidJSON). A leading UTF-8 byte-order mark is skipped.
// A repeated member name keeps the later value in the earlier member's place. Numbers keep their
// text, but one beyond the range of a double is refused as RapidJSON does.
class JsonReader {
public:
    // The document, or a JsonException with the path of the value being read, the zero-based line
    // and the zero-based byte position in that line where the text stops being valid (including
    // invalid UTF-8, a second top-level value and too deep nesting).
    static JsonValue Parse(const QByteArray& utf8, const JsonReadOptions& options = {});
};

} // namespace Tessary::Platform::Core
