// PickDatabaseViewModel: the entries, their rules and the commands. The listing and the test
// live in PickDatabaseWork.cpp.
#include "Tessary.Rowsmith.Desktop/ViewModels/PickDatabaseViewModel.h"

#include "platform/mvvm/AsyncRelayCommand.h"
#include "sql-access/SqlBackup.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Platform::Core::CancellationToken;
using Platform::Mvvm::AsyncRelayCommand;
using Sql::SqlSignIn;
using Sql::SqlTarget;

// Without a start target the defaults from the class stand: Azure mode, with Windows as the
// sign-in for a named server. A start target switches to named-server mode. The fields are set
// directly, since there is no listing yet that a change could make stale.
PickDatabaseViewModel::PickDatabaseViewModel(Services::RowsmithServices& services, QString title,
                                             std::optional<SqlTarget> start, QObject* parent)
    : ViewModelBase(parent), m_services(services), m_title(std::move(title))
{
    if (!start)
        return;
    m_isAzure = false;
    m_serverName = start->Server;
    m_useWindows = start->SignIn == SqlSignIn::Windows;
    m_useEntra = start->SignIn == SqlSignIn::Entra;
    m_useSqlLogin = start->SignIn == SqlSignIn::SqlLogin;
    m_userName = start->UserName.value_or(QString());
    m_trustServerCertificate = start->TrustServerCertificate;
}

PickDatabaseViewModel::~PickDatabaseViewModel() = default;

void PickDatabaseViewModel::SetIsAzure(bool value)
{
    if (SetProperty(m_isAzure, value, "IsAzure"))
        EntriesChanged();
}

void PickDatabaseViewModel::SetServerName(QString value)
{
    if (!SetProperty(m_serverName, std::move(value), "ServerName"))
        return;
    // Windows sign-in is not used for an Azure SQL server, so the choice moves to Entra and the
    // screen shows what ServerTarget would return anyway.
    if (m_useWindows && IsAzureServer(m_serverName))
        SetSignIn(false, true, false);
    EntriesChanged();
}

// Turning a choice on goes through SetSignIn, which turns the others off. Turning it off clears
// only its own flag, so all three can be false; ServerTarget then falls back to Entra.
void PickDatabaseViewModel::SetUseWindows(bool value)
{
    if (value)
        SetSignIn(true, false, false);
    else if (SetProperty(m_useWindows, false, "UseWindows"))
        EntriesChanged();
}

void PickDatabaseViewModel::SetUseEntra(bool value)
{
    if (value)
        SetSignIn(false, true, false);
    else if (SetProperty(m_useEntra, false, "UseEntra"))
        EntriesChanged();
}

void PickDatabaseViewModel::SetUseSqlLogin(bool value)
{
    if (value)
        SetSignIn(false, false, true);
    else if (SetProperty(m_useSqlLogin, false, "UseSqlLogin"))
        EntriesChanged();
}

void PickDatabaseViewModel::SetSignIn(bool windows, bool entra, bool sqlLogin)
{
    // The choice that becomes true first, so the three are never all off in between.
    bool changed = false;
    // Going from Windows to Entra sets UseEntra to true here and UseWindows to false in the second
    // round, where setting UseEntra again changes nothing.
    if (windows)
        changed |= SetProperty(m_useWindows, true, "UseWindows");
    if (entra)
        changed |= SetProperty(m_useEntra, true, "UseEntra");
    if (sqlLogin)
        changed |= SetProperty(m_useSqlLogin, true, "UseSqlLogin");
    changed |= SetProperty(m_useWindows, windows, "UseWindows");
    changed |= SetProperty(m_useEntra, entra, "UseEntra");
    changed |= SetProperty(m_useSqlLogin, sqlLogin, "UseSqlLogin");
    // One call for the whole switch, however many flags moved.
    if (changed)
        EntriesChanged();
}

void PickDatabaseViewModel::SetUserName(QString value)
{
    if (SetProperty(m_userName, std::move(value), "UserName"))
        EntriesChanged();
}

void PickDatabaseViewModel::SetTrustServerCertificate(bool value)
{
    if (SetProperty(m_trustServerCertificate, value, "TrustServerCertificate"))
        EntriesChanged();
}

// A view may hand back a line that has since left the list. It is taken as no selection, so
// PickAsync cannot use a target that no longer matches the entries.
void PickDatabaseViewModel::SetSelectedChoice(DatabaseChoiceViewModel* value)
{
    if (value && !m_choices.Contains(value))
        value = nullptr;
    SetProperty(m_selectedChoice, value, "SelectedChoice");
}

void PickDatabaseViewModel::EntriesChanged()
{
    // A running listing compares this count with the one it noted at its start, and drops its
    // lines if they differ.
    ++m_entries;
    ClearChoices();
    if (m_foundStatus)
        ClearStatus(*m_foundStatus);
}

void PickDatabaseViewModel::ClearChoices()
{
    // Deselect first, so SelectedChoice does not point at a line that is no longer listed.
    SetSelectedChoice(nullptr);
    if (m_choices.IsEmpty())
        return;
    // The copy keeps the pointers after the list is emptied. Deletion waits for the event loop
    // because views may still be using the lines.
    const QList<DatabaseChoiceViewModel*> old = m_choices.Items();
    m_choices.Clear();
    for (DatabaseChoiceViewModel* choice : old)
        choice->deleteLater();
}

void PickDatabaseViewModel::FillChoices(QList<DatabaseChoiceViewModel*> choices)
{
    ClearChoices();
    m_choices.ReplaceAll(std::move(choices));
}

// If a test has since written "Testing ...", a listing that ends leaves that text alone, because
// it no longer equals its own.
void PickDatabaseViewModel::ClearStatus(const QString& mine)
{
    if (m_status == mine)
        SetStatus(std::nullopt);
}

// Counts overlapping work. A listing followed by a test goes 0, 1, 2 and back to 0, and IsBusy is
// announced only on leaving and reaching 0. Each call needs one matching EndBusy.
void PickDatabaseViewModel::BeginBusy()
{
    if (m_busy++ == 0) {
        OnPropertyChanging("IsBusy");
        OnPropertyChanged("IsBusy");
    }
}

void PickDatabaseViewModel::EndBusy()
{
    if (--m_busy == 0) {
        OnPropertyChanging("IsBusy");
        OnPropertyChanged("IsBusy");
    }
}

// Made on first use and owned by this object, so later calls return the same command.
AsyncRelayCommand* PickDatabaseViewModel::ListCommand()
{
    if (!m_listCommand)
        m_listCommand = new AsyncRelayCommand([this](CancellationToken token) { return ListAsync(std::move(token)); },
                                              {}, this);
    return m_listCommand;
}

AsyncRelayCommand* PickDatabaseViewModel::PickCommand()
{
    if (!m_pickCommand)
        m_pickCommand = new AsyncRelayCommand([this](CancellationToken token) { return PickAsync(std::move(token)); },
                                              {}, this);
    return m_pickCommand;
}

// Goes through ListCommand, so the command exists even if the view binds its cancel button first.
Platform::Mvvm::Command* PickDatabaseViewModel::ListCancelCommand()
{
    return ListCommand()->CancelCommand();
}

Platform::Mvvm::Command* PickDatabaseViewModel::PickCancelCommand()
{
    return PickCommand()->CancelCommand();
}

// For example " TCP:Db1.Example,1433 " is reduced to "db1.example" before the suffixes are tried.
// The name is already in lower case, so a case-sensitive comparison is enough.
bool PickDatabaseViewModel::IsAzureServer(const QString& name)
{
    QString host = name.trimmed().toLower();
    if (host.startsWith(QLatin1String("tcp:")))
        host.remove(0, 4);
    host = host.section(QLatin1Char(','), 0, 0);
    for (const char16_t* suffix : Sql::AzureSqlDnsSuffixes)
        if (host.endsWith(QStringView(suffix), Qt::CaseSensitive))
            return true;
    return false;
}

// Turns the entries into a target. A SQL login wins and is the only sign-in that carries a user
// name; Windows counts only away from Azure; anything else becomes Entra. Trusting the certificate
// is forced off for an Azure server, even if the box is still ticked.
SqlTarget PickDatabaseViewModel::ServerTarget(const QString& database) const
{
    const QString server = m_serverName.trimmed();
    const bool azure = IsAzureServer(server);
    const SqlSignIn signIn = m_useSqlLogin ? SqlSignIn::SqlLogin
                             : m_useWindows && !azure ? SqlSignIn::Windows
                                                     : SqlSignIn::Entra;
    return SqlTarget{server, database, signIn, azure ? false : m_trustServerCertificate,
                     m_useSqlLogin ? std::optional<QString>(m_userName.trimmed()) : std::nullopt};
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
