#pragma once

#include "platform/core/Cancellation.h"
#include "platform/identity/AccessToken.h"
#include "platform/identity/TokenRequestContext.h"

namespace Tessary::Platform::Identity {

// Anything that gives access tokens for Microsoft Entra ID. Safe to call from several threads.
class TokenCredential {
public:
    virtual ~TokenCredential() = default;

    // Blocks until the token is there; OperationCanceledException when the token is cancelled.
    virtual AccessToken GetTokenAsync(const TokenRequestContext& context, Core::CancellationToken cancellation) = 0;
};

} // namespace Tessary::Platform::Identity
