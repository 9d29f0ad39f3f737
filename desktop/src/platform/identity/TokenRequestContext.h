#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Tessary::Platform::Identity {

// What a token is asked for: its scopes and, when not the credential's home tenant, the tenant.
struct TokenRequestContext {
    QStringList Scopes;
    std::optional<QString> TenantId;
};

} // namespace Tessary::Platform::Identity
