#pragma once

#include "platform/identity/TokenCredential.h"

#include <QStringList>

#include <chrono>

namespace Tessary::Platform::Identity {

struct AzureCliCredentialOptions {
    std::chrono::milliseconds ProcessTimeout{std::chrono::seconds(60)};
    // Empty: the tool's own tenant, or whichever tenant a request names.
    QString TenantId{};
    QStringList AdditionallyAllowedTenants{};
};

// Tokens of the account the Azure command-line tool is signed in with: "az account get-access-token
// --output json --resource <resource> [--tenant <tenant>]", started directly with an argument vector
// (never through a shell). A missing tool and a tool nobody is signed in to are
// CredentialUnavailableException; a tool that does not finish in time is killed and reported as
// AuthenticationFailedException with a TimeoutException inside.
class AzureCliCredential : public TokenCredential {
public:
    explicit AzureCliCredential(AzureCliCredentialOptions options = {});

    AccessToken GetTokenAsync(const TokenRequestContext& context, Core::CancellationToken cancellation) override;

    // The tool's answer: "accessToken" with "expires_on" (seconds since 1970) or, from older tools,
    // "expiresOn" in local time.
    static AccessToken ParseOutput(const QByteArray& json);

    const AzureCliCredentialOptions& Options() const noexcept { return m_options; }

private:
    AzureCliCredentialOptions m_options;
};

} // namespace Tessary::Platform::Identity
