#include "foundation/Secrets/SecretStoreJsonContext.h"

#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/core/JsonWriter.h"

namespace Tessary::Core {

using Platform::Core::JsonException;
using Platform::Core::JsonReader;
using Platform::Core::JsonValue;
using Platform::Core::JsonWriter;

SecretDictionary SecretStoreJsonContext::Read(const QByteArray& utf8)
{
    const JsonValue document = JsonReader::Parse(utf8);
    SecretDictionary secrets;
    if (document.IsNull())
        return secrets;
    if (!document.IsObject())
        throw JsonException(QStringLiteral("The saved secrets are not a JSON object."), QStringLiteral("$"),
                            document.Line(), document.BytePositionInLine());
    for (const auto& [key, value] : document.Members()) {
        // Only the key is named: the value may be a secret.
        if (!value.IsString())
            throw JsonException(QStringLiteral("A saved secret is not a JSON string."),
                                QStringLiteral("$['%1']").arg(key), value.Line(), value.BytePositionInLine());
        secrets[key] = value.AsString();
    }
    return secrets;
}

QByteArray SecretStoreJsonContext::Write(const SecretDictionary& secrets)
{
    JsonWriter writer;
    writer.StartObject();
    for (const auto& [key, value] : secrets) {
        writer.Name(key);
        writer.String(value);
    }
    writer.EndObject();
    return writer.Bytes();
}

} // namespace Tessary::Core
