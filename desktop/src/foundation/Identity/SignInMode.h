#pragma once

namespace Tessary::Core::Identity {

// How a credential is got: the remembered browser sign-in, or the Azure CLI's signed-in account.
enum class SignInMode {
    Browser = 0,
    AzureCli = 1,
};

} // namespace Tessary::Core::Identity
