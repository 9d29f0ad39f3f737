#include "foundation/Resources/ResourceGraphJsonContext.h"

#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/core/JsonWriter.h"

namespace Tessary::Core::Resources {

using namespace Platform::Core;

QByteArray ResourceGraphJsonContext::Serialize(const ResourceGraphRequest& request)
{
    JsonWriter writer;
    writer.StartObject();
    writer.Name(QStringLiteral("query"));
    writer.String(request.Query);
    writer.Name(QStringLiteral("options"));
    writer.StartObject();
    if (request.Options.SkipToken) {
        writer.Name(QStringLiteral("$skipToken"));
        writer.String(*request.Options.SkipToken);
    }
    writer.Name(QStringLiteral("$top"));
    writer.Number(qint64{request.Options.Top});
    writer.Name(QStringLiteral("resultFormat"));
    writer.String(request.Options.ResultFormat);
    writer.EndObject();
    writer.EndObject();
    return writer.Bytes();
}

std::optional<ResourceGraphResponse> ResourceGraphJsonContext::DeserializeResponse(const QByteArray& json)
{
    const JsonValue document = JsonReader::Parse(json);
    if (document.IsNull())
        return std::nullopt;
    if (!document.IsObject())
        throw JsonException(QStringLiteral("A Resource Graph reply must be a JSON object."), QStringLiteral("$"));
    ResourceGraphResponse response;
    if (const JsonValue* data = document.Member(QStringLiteral("data")); data && !data->IsNull()) {
        if (!data->IsArray())
            throw JsonException(QStringLiteral("The \"data\" of a Resource Graph reply must be an array."),
                                QStringLiteral("$.data"));
        response.Data = data->Items();
    }
    if (const JsonValue* token = document.Member(QStringLiteral("$skipToken")); token && !token->IsNull()) {
        if (!token->IsString())
            throw JsonException(QStringLiteral("The \"$skipToken\" of a Resource Graph reply must be a string."),
                                QStringLiteral("$['$skipToken']"));
        response.SkipToken = token->AsString();
    }
    return response;
}

} // namespace Tessary::Core::Resources
