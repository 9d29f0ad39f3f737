#pragma once

#include "foundation/Identity/DiagnosticCredential.h"
#include "foundation/Identity/ISignInService.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace Tessary::Tests {

// A token credential that refuses every token: for code that only passes credentials along.
class NoTokens : public Platform::Identity::TokenCredential {
public:
    Platform::Identity::AccessToken GetTokenAsync(const Platform::Identity::TokenRequestContext&,
                                                  Platform::Core::CancellationToken) override;
};

// A sign-in service whose calls are counted and whose interactive sign-in waits until the test
// lets it finish (or its token is cancelled).
class FakeSignIn : public Core::Identity::ISignInService {
public:
    std::shared_ptr<Core::Identity::DiagnosticCredential> GetCredentialAsync(Core::Identity::SignInMode mode,
                                                                             Platform::Core::CancellationToken) override;
    Core::Identity::SignInAccount SignInAsync(Platform::Core::CancellationToken token) override;
    // Runs onAccount first (on the caller's thread), then gives the remembered account.
    std::optional<Core::Identity::SignInAccount> GetAccountAsync(Platform::Core::CancellationToken token) override;
    bool SignOut() override;

    void ReleaseSignIn();
    int CredentialCalls();

    std::vector<Core::Identity::SignInMode> modes;
    bool failCredential = false;
    bool signInStarted = false;
    bool releaseSignIn = false;
    std::optional<QString> signInFailure;
    Core::Identity::SignInAccount signInAccount{QStringLiteral("new.user@contoso.com"), QStringLiteral("tenant-new")};
    std::optional<Core::Identity::SignInAccount> remembered;
    std::function<void(Platform::Core::CancellationToken)> onAccount;
    std::atomic<int> signOuts = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
};

} // namespace Tessary::Tests
