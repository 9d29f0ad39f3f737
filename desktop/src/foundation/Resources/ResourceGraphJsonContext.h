#pragma once

#include "platform/core/JsonValue.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace Tessary::Core::Resources {

struct ResourceGraphOptions {
    std::optional<QString> SkipToken; // "$skipToken", left out when none
    int Top = 1000;                   // "$top"
    QString ResultFormat = QStringLiteral("objectArray");
};

struct ResourceGraphRequest {
    QString Query;
    ResourceGraphOptions Options;
};

struct ResourceGraphResponse {
    QList<Platform::Core::JsonValue> Data;
    std::optional<QString> SkipToken;
};

// The Resource Graph wire forms: the request written compactly with members in their fixed order,
// the reply read by exact member names (others ignored).
class ResourceGraphJsonContext {
public:
    static QByteArray Serialize(const ResourceGraphRequest& request);
    // None for the JSON literal null; JsonException for text that is not JSON or members of the
    // wrong kind.
    static std::optional<ResourceGraphResponse> DeserializeResponse(const QByteArray& json);
};

} // namespace Tessary::Core::Resources
