#pragma once

#include "platform/core/Cancellation.h"
#include "platform/core/JsonValue.h"

#include <QList>
#include <QString>

#include <optional>

namespace Tessary::Core::Resources {

// One Azure Resource Graph query for the signed-in user.
class IResourceGraphService {
public:
    virtual ~IResourceGraphService() = default;

    // Every row of every page, in the order received; tenantId none means the credential's home tenant.
    virtual QList<Platform::Core::JsonValue> QueryAsync(const QString& query, const std::optional<QString>& tenantId,
                                                        Platform::Core::CancellationToken cancellation) = 0;
};

} // namespace Tessary::Core::Resources
