#pragma once

#include <QString>

#include <optional>

namespace Tessary::Core::Identity {

// The signed-in user as the account menu shows it.
struct SignInAccount {
    std::optional<QString> UserName;
    std::optional<QString> TenantId;

    friend bool operator==(const SignInAccount&, const SignInAccount&) = default;

    // "SignInAccount { UserName = <name>, TenantId = <tenant> }", none printed as nothing.
    QString ToString() const
    {
        return QStringLiteral("SignInAccount { UserName = ") + UserName.value_or(QString()) +
               QStringLiteral(", TenantId = ") + TenantId.value_or(QString()) + QStringLiteral(" }");
    }
};

} // namespace Tessary::Core::Identity
