#include "platform/identity/IdentityValidation.h"

#include "platform/core/Exceptions.h"
#include "platform/core/OrdinalText.h"
#include "platform/identity/IdentityExceptions.h"

namespace Tessary::Platform::Identity::IdentityValidation {

using namespace Core;

namespace {

bool IsAsciiLetterOrDigit(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

void ValidateTenantId(const QString& tenantId)
{
    bool ok = !tenantId.isEmpty();
    for (QChar c : tenantId)
        ok = ok && (IsAsciiLetterOrDigit(c) || c == u'.' || c == u'-');
    if (!ok)
        throw ArgumentException(
            QStringLiteral("A tenant ID may hold only letters, digits, \".\" and \"-\"."), QStringLiteral("tenantId"));
}

void ValidateScopes(const QStringList& scopes)
{
    if (scopes.isEmpty())
        throw ArgumentException(QStringLiteral("A token request needs a scope."), QStringLiteral("scopes"));
    for (const QString& scope : scopes) {
        bool ok = !scope.isEmpty();
        for (QChar c : scope)
            ok = ok && (IsAsciiLetterOrDigit(c) || QStringView(u"-_.:/").contains(c));
        if (!ok)
            throw ArgumentException(
                QStringLiteral("A scope may hold only letters, digits, \"-\", \"_\", \".\", \":\" and \"/\"."),
                QStringLiteral("scopes"));
    }
}

std::optional<QString> ResolveTenant(const std::optional<QString>& requested, const QString& configured,
                                     const QStringList& additionallyAllowed)
{
    const bool asked = requested && !requested->trimmed().isEmpty();
    if (!asked)
        return configured.isEmpty() ? std::nullopt : std::optional<QString>(configured);
    ValidateTenantId(*requested);
    if (configured.isEmpty() || OrdinalText::EqualsIgnoreCase(*requested, configured))
        return requested;
    for (const QString& allowed : additionallyAllowed) {
        if (allowed == u"*" || OrdinalText::EqualsIgnoreCase(allowed, *requested))
            return requested;
    }
    throw AuthenticationFailedException(
        QStringLiteral("The credential is not set up to get tokens for tenant %1. Add it to the additionally "
                       "allowed tenants, or \"*\" for any tenant.")
            .arg(*requested));
}

} // namespace Tessary::Platform::Identity::IdentityValidation
