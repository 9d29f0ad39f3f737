#include "shell/ViewModels/AccountViewModel.h"

#include "platform/core/Exceptions.h"
#include "platform/mvvm/AsyncGate.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/Background.h"
#include "shell/Errors/ErrorText.h"
#include "shell/Settings/SettingsStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QStringList>

namespace Tessary::Desktop::ViewModels {
namespace {

using Core::Identity::SignInAccount;
using Core::Identity::SignInMode;
using Platform::Core::CancellationToken;

const QString NotSignedIn = QStringLiteral("Not signed in");

char32_t FirstCodePoint(const QString& piece)
{
    return piece.toUcs4().value(0);
}

bool StartsWithLetterOrDigit(const QString& piece)
{
    switch (QChar::category(FirstCodePoint(piece))) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

} // namespace

AccountViewModel::AccountViewModel(Core::Identity::ISignInService& signIn, Settings::SettingsStore& settings,
                                   QObject* parent)
    : ViewModelBase(parent), m_signIn(signIn), m_settings(settings), m_gate(std::make_shared<Platform::Mvvm::AsyncGate>()),
      m_cached(std::make_shared<Credential>()), m_accountText(NotSignedIn)
{
}

AccountViewModel::~AccountViewModel() = default;

bool AccountViewModel::UsesAzureCli() const
{
    return m_settings.Current().UseAzureCli;
}

Platform::Mvvm::AsyncRelayCommand* AccountViewModel::SignInCommand()
{
    if (!m_signInCommand)
        m_signInCommand = new Platform::Mvvm::AsyncRelayCommand(
            [this](CancellationToken token) { return SignInAsync(std::move(token)); }, {}, this);
    return m_signInCommand;
}

Platform::Mvvm::Command* AccountViewModel::SignInCancelCommand()
{
    return SignInCommand()->CancelCommand();
}

Platform::Mvvm::AsyncRelayCommand* AccountViewModel::SignOutCommand()
{
    if (!m_signOutCommand)
        m_signOutCommand =
            new Platform::Mvvm::AsyncRelayCommand(std::function<QCoro::Task<>()>([this] { return SignOutAsync(); }), {}, this);
    return m_signOutCommand;
}

AccountViewModel::Credential AccountViewModel::GetCredentialAsync(CancellationToken cancellation)
{
    // A sign-in releases the gate on the UI thread, so waiting for it there could never end.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        throw Platform::Core::InvalidOperationException(
            QStringLiteral("The credential is fetched on a background task, never on the screen's thread."));
    const auto gate = m_gate;
    const auto cached = m_cached;
    gate->Wait(cancellation);
    Platform::Mvvm::GateRelease release(*gate);
    if (!*cached) {
        const SignInMode mode = m_settings.Current().UseAzureCli ? SignInMode::AzureCli : SignInMode::Browser;
        *cached = m_signIn.GetCredentialAsync(mode, cancellation);
    }
    // Taken while the gate is held, so a forget that follows cannot take it from under us.
    return *cached;
}

QCoro::Task<> AccountViewModel::ForgetCredentialAsync(CancellationToken cancellation)
{
    const auto gate = m_gate;
    const auto cached = m_cached;
    co_await gate->WaitAsync(cancellation);
    cached->reset();
    gate->Release();
}

QCoro::Task<> AccountViewModel::RefreshAsync(CancellationToken cancellation)
{
    QPointer<AccountViewModel> self(this);
    const quint64 refresh = ++m_refreshes;
    // A later or cancelled refresh makes this one's answer stale: it then applies nothing, so
    // quick settings changes cannot end with an older answer winning.
    const auto stale = [&] { return !self || self->m_refreshes != refresh || cancellation.stop_requested(); };
    Core::Identity::ISignInService* service = &m_signIn;
    std::optional<SignInAccount> account;
    try {
        co_await ForgetCredentialAsync(cancellation);
        if (stale())
            co_return;
        OnPropertyChanging("UsesAzureCli");
        OnPropertyChanged("UsesAzureCli");
        if (UsesAzureCli()) {
            SetSignedIn(QStringLiteral("Signed in through az login"), std::nullopt);
            co_return;
        }
        const auto read = [service](CancellationToken token) { return service->GetAccountAsync(token); };
        account = co_await Platform::Mvvm::Background::Run(read, cancellation);
    } catch (const Platform::Core::OperationCanceledException&) {
        if (cancellation.stop_requested())
            co_return;
        throw;
    }
    if (stale())
        co_return;
    if (account)
        SetSignedIn(QStringLiteral("Signed in as ") + account->UserName.value_or(QString()), account);
    else
        SetSignedOut();
}

QCoro::Task<> AccountViewModel::SignInAsync(CancellationToken cancellation)
{
    if (UsesAzureCli()) {
        SetError(QStringLiteral("Tessary is set to use az login. Run az login in a terminal to change who is signed in."));
        co_return;
    }
    QPointer<AccountViewModel> self(this);
    Set(m_isBusy, true, "IsBusy");
    SetError(std::nullopt);
    const auto gate = m_gate;
    const auto cached = m_cached;
    Core::Identity::ISignInService* service = &m_signIn;
    try {
        co_await gate->WaitAsync(cancellation);
        Platform::Mvvm::GateRelease release(*gate);
        const auto signIn = [service](CancellationToken token) { return service->SignInAsync(token); };
        const SignInAccount account = co_await Platform::Mvvm::Background::Run(signIn, cancellation);
        cached->reset();
        if (self)
            SetSignedIn(QStringLiteral("Signed in as ") + account.UserName.value_or(QString()), account);
    } catch (const Platform::Core::OperationCanceledException&) {
        if (self)
            SetError(std::nullopt);
    } catch (const std::exception& e) {
        const QString text = Errors::ErrorText::Short(e);
        if (self)
            SetError(QStringLiteral("Sign in failed: ") + text);
    }
    if (self)
        Set(m_isBusy, false, "IsBusy");
}

QCoro::Task<> AccountViewModel::SignOutAsync()
{
    if (UsesAzureCli()) {
        SetError(QStringLiteral("Tessary is set to use az login. Run az logout in a terminal to sign out."));
        co_return;
    }
    QPointer<AccountViewModel> self(this);
    Core::Identity::ISignInService* service = &m_signIn;
    co_await ForgetCredentialAsync({});
    service->SignOut();
    if (self)
        SetSignedOut();
}

void AccountViewModel::SetSignedIn(const QString& text, const std::optional<SignInAccount>& account)
{
    const Settings::DesktopSettings settings = m_settings.Current();
    std::optional<QString> tenant = settings.TenantId;
    if (!tenant && account)
        tenant = account->TenantId;
    const std::optional<QString> userName = account ? account->UserName : std::nullopt;
    Set(m_accountText, text, "AccountText");
    Set(m_initials, InitialsOf(userName), "Initials");
    Set(m_userName, userName, "UserName");
    Set(m_tenantText, tenant ? std::optional<QString>(QStringLiteral("Tenant ") + *tenant) : std::nullopt, "TenantText");
    SetError(std::nullopt);
    Set(m_isSignedIn, true, "IsSignedIn");
}

void AccountViewModel::SetSignedOut()
{
    Set(m_accountText, NotSignedIn, "AccountText");
    Set(m_initials, std::optional<QString>(), "Initials");
    Set(m_userName, std::optional<QString>(), "UserName");
    Set(m_tenantText, std::optional<QString>(), "TenantText");
    Set(m_isSignedIn, false, "IsSignedIn");
}

std::optional<QString> AccountViewModel::InitialsOf(const std::optional<QString>& name)
{
    if (!name || name->trimmed().isEmpty())
        return std::nullopt;
    QString text = *name;
    const qsizetype at = text.indexOf(u'@');
    if (at > 0)
        text = text.left(at);
    QStringList pieces;
    QString piece;
    for (const QChar c : text) {
        if (c == u' ' || c == u'.' || c == u'_' || c == u'-') {
            if (!piece.isEmpty())
                pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    QString initials;
    int taken = 0;
    for (const QString& p : pieces) {
        if (!StartsWithLetterOrDigit(p))
            continue;
        // One code point each, upper-cased alone (never "SS" for a sharp s).
        const char32_t upper = QChar::toUpper(FirstCodePoint(p));
        initials += QString::fromUcs4(&upper, 1);
        if (++taken == 2)
            break;
    }
    if (initials.isEmpty())
        return std::nullopt;
    return initials;
}

} // namespace Tessary::Desktop::ViewModels
