#pragma once

#include "foundation/Identity/ISignInService.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace Tessary::Platform::Mvvm {
class AsyncGate;
class AsyncRelayCommand;
class Command;
}

namespace Tessary::Desktop::Settings {
class SettingsStore;
}

namespace Tessary::Desktop::ViewModels {

// Who is signed in to Entra, as the window shows it, and the token credential the program uses.
// Getting the credential, forgetting it and the whole interactive sign-in take one gate, one
// caller at a time. Properties and commands are for the UI thread.
class AccountViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    using Credential = std::shared_ptr<Core::Identity::DiagnosticCredential>;

    AccountViewModel(Core::Identity::ISignInService& signIn, Settings::SettingsStore& settings,
                     QObject* parent = nullptr);
    ~AccountViewModel() override;

    const QString& AccountText() const { return m_accountText; }
    const std::optional<QString>& Initials() const { return m_initials; }
    const std::optional<QString>& UserName() const { return m_userName; }
    const std::optional<QString>& TenantText() const { return m_tenantText; }
    const std::optional<QString>& Error() const { return m_error; }
    // The workspace shows its own account messages here too.
    void SetError(std::optional<QString> value) { SetProperty(m_error, std::move(value), "Error"); }
    bool IsSignedIn() const { return m_isSignedIn; }
    bool IsBusy() const { return m_isBusy; }
    bool UsesAzureCli() const;

    Platform::Mvvm::AsyncRelayCommand* SignInCommand();
    Platform::Mvvm::Command* SignInCancelCommand();
    Platform::Mvvm::AsyncRelayCommand* SignOutCommand();

    // Blocks: for background tasks only (InvalidOperationException on the UI thread). The cached credential, fetched first when there is none
    // (in the mode the settings name then); the credential given is the one taken under the gate.
    Credential GetCredentialAsync(Platform::Core::CancellationToken cancellation);
    QCoro::Task<> ForgetCredentialAsync(Platform::Core::CancellationToken cancellation);
    // Drops the cached credential and reads who is signed in. A refresh that a later one
    // overtakes, or whose token is cancelled, ends quietly and changes nothing.
    QCoro::Task<> RefreshAsync(Platform::Core::CancellationToken cancellation);
    QCoro::Task<> SignInAsync(Platform::Core::CancellationToken cancellation);
    QCoro::Task<> SignOutAsync();

    // Up to two capital letters or digits from the user name: "jane.doe@x" gives "JD".
    static std::optional<QString> InitialsOf(const std::optional<QString>& name);

private:
    void SetSignedIn(const QString& text, const std::optional<Core::Identity::SignInAccount>& account);
    void SetSignedOut();
    template <class T>
    void Set(T& field, T value, std::string_view name) { SetProperty(field, std::move(value), name); }

    Core::Identity::ISignInService& m_signIn;
    Settings::SettingsStore& m_settings;
    // Shared, so a sign-in that outlives this object still releases a live gate.
    std::shared_ptr<Platform::Mvvm::AsyncGate> m_gate;
    std::shared_ptr<Credential> m_cached;

    QString m_accountText;
    std::optional<QString> m_initials;
    std::optional<QString> m_userName;
    std::optional<QString> m_tenantText;
    std::optional<QString> m_error;
    bool m_isSignedIn = false;
    bool m_isBusy = false;
    quint64 m_refreshes = 0; // numbers each refresh, so only the latest applies its answer
    Platform::Mvvm::AsyncRelayCommand* m_signInCommand = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_signOutCommand = nullptr;
};

} // namespace Tessary::Desktop::ViewModels
