#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Tenants and scopes end up in a URL path and on the az command line, and some come from what a
// SQL server names: only the characters they are made of get through.
namespace Tessary::Platform::Identity::IdentityValidation {

// Letters, digits, "." and "-" only; ArgumentException otherwise.
void ValidateTenantId(const QString& tenantId);

// At least one scope; each made of letters, digits and "-", "_", ".", ":", "/" only.
void ValidateScopes(const QStringList& scopes);

// The tenant a request goes to: the requested one when the credential may use it, else the
// credential's own. AuthenticationFailedException when the requested tenant is not allowed.
std::optional<QString> ResolveTenant(const std::optional<QString>& requested, const QString& configured,
                                     const QStringList& additionallyAllowed);

} // namespace Tessary::Platform::Identity::IdentityValidation
