#pragma once

#include "foundation/Identity/ISignInService.h"
#include "foundation/Identity/SignInCredentialFactory.h"
#include "platform/identity/AuthenticationRecord.h"

namespace Tessary::Core::Identity {

// The browser sign-in remembered in the sign-in record ("account.json"), or the Azure CLI's
// account. Holds no mutable state: operations may run on any thread. Nothing is read until an
// operation is called.
class SignInService : public ISignInService {
public:
    SignInService(QString recordPath, bool allowPrompt,
                  std::shared_ptr<SignInCredentialFactory> credentials = std::make_shared<SignInCredentialFactory>());

    std::shared_ptr<DiagnosticCredential> GetCredentialAsync(SignInMode mode,
                                                             Platform::Core::CancellationToken cancellation) override;
    SignInAccount SignInAsync(Platform::Core::CancellationToken cancellation) override;
    std::optional<SignInAccount> GetAccountAsync(Platform::Core::CancellationToken cancellation) override;
    bool SignOut() override;

    // The Azure Resource Manager scope: the management endpoint followed by "/.default".
    static QString ManagementScope();

    const QString& RecordPath() const noexcept { return m_recordPath; }

private:
    std::shared_ptr<Platform::Identity::AuthenticatingCredential>
    CreateBrowserCredential(const std::optional<Platform::Identity::AuthenticationRecord>& record) const;
    Platform::Identity::AuthenticationRecord
    AuthenticateAndSaveAsync(Platform::Identity::AuthenticatingCredential& credential,
                             Platform::Core::CancellationToken cancellation) const;
    std::optional<Platform::Identity::AuthenticationRecord> LoadRecordAsync() const;
    void SaveRecordAsync(const Platform::Identity::AuthenticationRecord& record) const;

    QString m_recordPath;
    bool m_allowPrompt;
    std::shared_ptr<SignInCredentialFactory> m_credentials;
};

} // namespace Tessary::Core::Identity
