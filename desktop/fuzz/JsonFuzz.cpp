// Feeds arbitrary bytes to the JSON reader, as the state files are read (strict) or as project files
// are (comments and trailing commas), the first byte choosing. What it reads must write and read
// back as the same document, since the state files are written from such values. A JsonException
// from the reader is its documented failure; anything else (a crash, a hang, a sanitizer report,
// another exception, a document that does not come back) is a finding.
#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/core/JsonWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tessary::Platform::Core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    JsonReadOptions options;
    options.AllowComments = options.AllowTrailingCommas = (data[0] & 1) != 0;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    JsonValue document;
    try {
        document = JsonReader::Parse(text, options);
    } catch (const JsonException&) {
        return 0;
    }
    JsonWriteOptions indented;
    indented.Indented = (data[0] & 2) != 0;
    if (!(JsonReader::Parse(JsonWriter::Write(document, indented)) == document))
        std::abort();
    return 0;
}
