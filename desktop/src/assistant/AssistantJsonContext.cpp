#include "assistant/AssistantJsonContext.h"

#include "platform/core/JsonPath.h"
#include "platform/core/JsonRead.h"
#include "platform/core/JsonReader.h"
#include "platform/core/JsonWriter.h"

namespace Tessary::Assistant {

using namespace Platform::Core;

std::optional<AssistantSettingsFile> AssistantJsonContext::Read(const QByteArray& utf8)
{
    const JsonValue root = JsonReader::Parse(utf8);
    if (root.IsNull())
        return std::nullopt;
    const QString path = QString::fromUtf16(JsonPath::Root);
    JsonRead::Object(root, path);
    AssistantSettingsFile file;
    file.Provider = JsonRead::OptionalString(root, QStringLiteral("provider"), path);
    file.Endpoint = JsonRead::OptionalString(root, QStringLiteral("endpoint"), path);
    file.Model = JsonRead::OptionalString(root, QStringLiteral("model"), path);
    return file;
}

QByteArray AssistantJsonContext::Write(const AssistantSettingsFile& file)
{
    JsonWriter writer({.Indented = true, .Indent = QStringLiteral("  "), .NewLine = QStringLiteral("\r\n"),
                       .Escaping = JsonEscaping::Default});
    writer.StartObject();
    auto member = [&writer](const char16_t* name, const std::optional<QString>& value) {
        if (!value)
            return;
        writer.Name(QString::fromUtf16(name));
        writer.String(*value);
    };
    member(u"provider", file.Provider);
    member(u"endpoint", file.Endpoint);
    member(u"model", file.Model);
    writer.EndObject();
    return writer.Bytes() + "\r\n";
}

} // namespace Tessary::Assistant
