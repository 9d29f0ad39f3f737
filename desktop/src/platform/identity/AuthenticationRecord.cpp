#include "platform/identity/AuthenticationRecord.h"

#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/core/JsonWriter.h"

namespace Tessary::Platform::Identity {

using namespace Core;

namespace {

QString Text(const JsonValue& object, const QString& name)
{
    const JsonValue* member = object.Member(name);
    return member && member->IsString() ? member->AsString() : QString();
}

} // namespace

QByteArray AuthenticationRecord::Serialize() const
{
    JsonWriter writer;
    writer.StartObject();
    writer.Name(QStringLiteral("username"));
    writer.String(Username);
    writer.Name(QStringLiteral("authority"));
    writer.String(Authority);
    writer.Name(QStringLiteral("homeAccountId"));
    writer.String(HomeAccountId);
    writer.Name(QStringLiteral("tenantId"));
    writer.String(TenantId);
    writer.Name(QStringLiteral("clientId"));
    writer.String(ClientId);
    writer.Name(QStringLiteral("version"));
    writer.String(QStringLiteral("1.0"));
    writer.EndObject();
    return writer.Bytes();
}

AuthenticationRecord AuthenticationRecord::Deserialize(const QByteArray& json)
{
    const JsonValue document = JsonReader::Parse(json);
    if (!document.IsObject())
        throw JsonException(QStringLiteral("An authentication record must be a JSON object."), QStringLiteral("$"));
    AuthenticationRecord record;
    record.Username = Text(document, QStringLiteral("username"));
    record.Authority = Text(document, QStringLiteral("authority"));
    record.HomeAccountId = Text(document, QStringLiteral("homeAccountId"));
    record.TenantId = Text(document, QStringLiteral("tenantId"));
    record.ClientId = Text(document, QStringLiteral("clientId"));
    return record;
}

} // namespace Tessary::Platform::Identity
