#pragma once

#include "platform/identity/TokenCredential.h"

#include <memory>

namespace Tessary::Core::Identity {

// A token credential that writes one "Token" log line per token it gets (never the token), or an
// error line when a request fails; cancellations pass without a line.
class DiagnosticCredential : public Platform::Identity::TokenCredential {
public:
    // description: "the browser sign-in" or "az login", as log lines name the credential.
    DiagnosticCredential(std::shared_ptr<Platform::Identity::TokenCredential> inner, QString description);

    Platform::Identity::AccessToken GetTokenAsync(const Platform::Identity::TokenRequestContext& context,
                                                  Platform::Core::CancellationToken cancellation) override;

    const QString& Description() const noexcept { return m_description; }
    const std::shared_ptr<Platform::Identity::TokenCredential>& Inner() const noexcept { return m_inner; }

    // "<scopes joined by spaces> in <the home tenant | tenant <id>>".
    static QString DescribeRequest(const Platform::Identity::TokenRequestContext& context);
    // "the home tenant" for none, empty or white space; otherwise "tenant " + the identifier.
    static QString TenantText(const std::optional<QString>& tenantId);

private:
    std::shared_ptr<Platform::Identity::TokenCredential> m_inner;
    QString m_description;
};

} // namespace Tessary::Core::Identity
