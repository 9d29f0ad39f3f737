#pragma once

#include "platform/identity/AzureCliCredential.h"
#include "platform/identity/InteractiveBrowserCredential.h"

#include <memory>

namespace Tessary::Core::Identity {

// Makes the credentials the sign-in service configures; tests point them at loopback servers.
class SignInCredentialFactory {
public:
    virtual ~SignInCredentialFactory() = default;

    virtual std::shared_ptr<Platform::Identity::AuthenticatingCredential>
    CreateBrowserCredential(Platform::Identity::InteractiveBrowserCredentialOptions options)
    {
        return std::make_shared<Platform::Identity::InteractiveBrowserCredential>(std::move(options));
    }

    virtual std::shared_ptr<Platform::Identity::TokenCredential>
    CreateAzureCliCredential(Platform::Identity::AzureCliCredentialOptions options)
    {
        return std::make_shared<Platform::Identity::AzureCliCredential>(std::move(options));
    }
};

} // namespace Tessary::Core::Identity
