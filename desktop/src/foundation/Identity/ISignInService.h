#pragma once

#include "foundation/Identity/DiagnosticCredential.h"
#include "foundation/Identity/SignInAccount.h"
#include "foundation/Identity/SignInMode.h"
#include "platform/core/Cancellation.h"

#include <memory>
#include <optional>

namespace Tessary::Core::Identity {

// Entra sign-in for the rest of the program. Every operation blocks its (background) thread.
class ISignInService {
public:
    virtual ~ISignInService() = default;

    // A new credential each call; SignInRequiredException when a browser credential is asked for,
    // nobody is remembered and the browser may not be opened.
    virtual std::shared_ptr<DiagnosticCredential> GetCredentialAsync(SignInMode mode,
                                                                     Platform::Core::CancellationToken cancellation) = 0;
    // Opens the browser, remembers the new sign-in and gives its account.
    virtual SignInAccount SignInAsync(Platform::Core::CancellationToken cancellation) = 0;
    // The remembered account, or none.
    virtual std::optional<SignInAccount> GetAccountAsync(Platform::Core::CancellationToken cancellation) = 0;
    // Forgets the remembered sign-in; true when there was one. The token cache stays.
    virtual bool SignOut() = 0;
};

} // namespace Tessary::Core::Identity
