#include "support/shell/FakeSignIn.h"

#include "foundation/Identity/SignInRequiredException.h"
#include "platform/core/Exceptions.h"

#include <chrono>
#include <thread>

namespace Tessary::Tests {

using Core::Identity::DiagnosticCredential;
using Core::Identity::SignInAccount;
using Core::Identity::SignInMode;
using Platform::Core::CancellationToken;

Platform::Identity::AccessToken NoTokens::GetTokenAsync(const Platform::Identity::TokenRequestContext&, CancellationToken)
{
    throw Platform::Core::InvalidOperationException(QStringLiteral("No tokens in tests."));
}

std::shared_ptr<DiagnosticCredential> FakeSignIn::GetCredentialAsync(SignInMode mode, CancellationToken)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::lock_guard lock(m_lock);
    modes.push_back(mode);
    if (failCredential)
        throw Core::Identity::SignInRequiredException();
    return std::make_shared<DiagnosticCredential>(std::make_shared<NoTokens>(),
                                                  mode == SignInMode::AzureCli ? "az login" : "the browser sign-in");
}

SignInAccount FakeSignIn::SignInAsync(CancellationToken token)
{
    std::unique_lock lock(m_lock);
    signInStarted = true;
    std::stop_callback onStop(token, [this] {
        std::lock_guard l(m_lock);
        m_wake.notify_all();
    });
    m_wake.wait(lock, [&] { return releaseSignIn || token.stop_requested(); });
    if (token.stop_requested())
        throw Platform::Core::OperationCanceledException();
    if (signInFailure)
        throw Platform::Core::InvalidOperationException(*signInFailure);
    return signInAccount;
}

std::optional<SignInAccount> FakeSignIn::GetAccountAsync(CancellationToken token)
{
    if (onAccount)
        onAccount(token);
    return remembered;
}

bool FakeSignIn::SignOut()
{
    ++signOuts;
    remembered.reset();
    return true;
}

void FakeSignIn::ReleaseSignIn()
{
    std::lock_guard lock(m_lock);
    releaseSignIn = true;
    m_wake.notify_all();
}

int FakeSignIn::CredentialCalls()
{
    std::lock_guard lock(m_lock);
    return int(modes.size());
}

} // namespace Tessary::Tests
