// PickDatabaseViewModel: the listing, the test, the password hand-over and the failure texts.
#include "Tessary.Rowsmith.Desktop/ViewModels/PickDatabaseViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "platform/core/Exceptions.h"
#include "platform/mvvm/Background.h"
#include "shell/Dialogs/IDialogService.h"
#include "shell/Errors/ErrorText.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "sql-access/SqlErrors.h"
#include "sql-access/SqlPasswords.h"

#include <QPointer>

namespace Tessary::Rowsmith::Desktop::ViewModels {
namespace {

using Platform::Core::CancellationToken;
using Platform::Core::OperationCanceledException;
using Sql::SqlDatabaseInfo;
using Sql::SqlTarget;

// Text made only of spaces counts as blank.
bool Blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString AzureDetail(const SqlDatabaseInfo& info)
{
    return QStringList{info.Server, info.SubscriptionName, info.ResourceGroup, info.ServiceObjective}.join(
        QStringLiteral(", "));
}

// A count of 3 gives "Found 3. Pick one." The caller keeps the exact text, because ClearStatus
// later removes it by comparing strings.
QString FoundText(qsizetype count)
{
    return count == 0 ? QStringLiteral("No databases found.")
                      : QStringLiteral("Found ") + QString::number(count) + QStringLiteral(". Pick one.");
}

} // namespace

// Does nothing for the other sign-ins. For a SQL login a typed password comes first, and an empty
// box falls back to one kept for the same server and user. Both callers stop when it returns
// false, with the reason already in Error.
bool PickDatabaseViewModel::TakePassword()
{
    if (!m_useSqlLogin)
        return true;
    if (Blank(m_userName)) {
        SetError(QStringLiteral("Type the SQL login's name."));
        return false;
    }
    const QString server = m_serverName.trimmed();
    const QString user = m_userName.trimmed();
    try {
        // Unlike the server and user names, the password is not trimmed, since spaces may belong
        // to it.
        if (!m_password.isEmpty()) {
            if (std::optional<QString> note = m_services.RememberPassword(server, user, m_password, m_rememberPassword))
                SetStatus(std::move(note));
            return true;
        }
        if (m_services.Passwords().Get(server, user))
            return true;
    } catch (const std::exception& e) {
        SetError(Tessary::Desktop::Errors::ErrorText::Short(e));
        return false;
    }
    SetError(QStringLiteral("Type the password."));
    return false;
}

// Adds at most one hint. A certificate problem is tested first, so a failed listing with that
// cause suggests the trust box and not typing the name.
QString PickDatabaseViewModel::Failure(const std::exception_ptr& failure, bool listing) const
{
    QString text = Tessary::Desktop::Errors::ErrorText::Short(failure);
    // Trust is never carried to an Azure SQL server, so ticking it there would change nothing.
    const bool named = !m_isAzure && !IsAzureServer(m_serverName);
    if (named && !m_trustServerCertificate && Sql::SqlErrors::IsCertificateProblem(failure))
        return text + QStringLiteral(" If the server is on your own network, tick Trust the server's certificate and try again.");
    // Only a named server lets the user go on without a listing, because PickAsync ignores a typed
    // name in Azure mode.
    if (listing && !m_isAzure)
        return text + QStringLiteral(" You can type the database's name instead.");
    return text;
}

QCoro::Task<> PickDatabaseViewModel::ListAsync(CancellationToken token)
{
    // Old lines go before the checks below, so a listing that is refused does not leave earlier
    // results on screen.
    ClearChoices();
    // The count of the lines just cleared goes with them, even when this listing goes no further.
    if (m_foundStatus)
        ClearStatus(*m_foundStatus);
    SetError(std::nullopt);
    // Read once, since the user can switch modes during the await and the rest must follow the
    // mode this listing began with.
    const bool azure = m_isAzure;
    if (!azure) {
        if (Blank(m_serverName)) {
            SetError(QStringLiteral("Type the server's name."));
            co_return;
        }
        if (!TakePassword())
            co_return;
    } else if (!m_services.Account().IsSignedIn()) {
        SetError(QStringLiteral("Sign in first to list your Azure SQL databases."));
        co_return;
    }

    QPointer<PickDatabaseViewModel> self(this);
    // Noted after the last check and compared after the await. If it is 4 here and the user edits
    // the server name, m_entries moves past 4 and the result is dropped.
    const quint64 entries = m_entries;
    const QString status = azure ? QStringLiteral("Finding your Azure SQL databases...")
                                 : QStringLiteral("Listing the databases on ") + m_serverName.trimmed() + QStringLiteral("...");
    // The early returns above come before this, so they owe no EndBusy.
    BeginBusy();
    SetStatus(status);
    // Everything the awaits touch lives out here: objects made inside a try block that spans a
    // co_await are destroyed twice by this compiler when the awaited work throws.
    Services::RowsmithServices* services = &m_services;
    const std::optional<QString> tenant = azure ? m_services.TenantId() : std::nullopt;
    // The listing connects to master, and this target also serves as the pattern for each line
    // found.
    const SqlTarget master = ServerTarget(QStringLiteral("master"));
    const QString detail = Services::RowsmithServices::Describe(master);
    // The job captures the services pointer and the tenant by value and nothing of this object,
    // which may be closed while the job runs.
    auto listAzure = Platform::Mvvm::Background::Run(
        [services, tenant](CancellationToken t) { return services->GetSqlServiceAsync(true, t)->GetAzureDatabasesAsync(tenant, t); },
        azure ? token : CancellationToken());
    auto listServer = Platform::Mvvm::Background::Run(
        [services, master](CancellationToken t) {
            return services->GetSqlServiceAsync(QList<SqlTarget>{master}, t)->GetServerDatabasesAsync(master, t);
        },
        azure ? CancellationToken() : token);
    QList<SqlDatabaseInfo> found;
    QList<QString> names;
    std::exception_ptr failure;
    try {
        if (azure)
            found = co_await listAzure;
        else
            names = co_await listServer;
    } catch (...) {
        failure = std::current_exception();
    }
    // The picker may have been deleted during the await. Its busy count and status went with it,
    // so there is nothing left to tidy.
    if (!self)
        co_return;
    // Checked before the failure, so an error about entries that have since been edited is dropped
    // as well.
    if (entries != m_entries) {
        // The entries changed meanwhile: these lines would not be what the entries now say.
        ClearStatus(status);
    } else if (failure) {
        ClearStatus(status);
        SetError(Failure(failure, true));
    } else {
        QList<DatabaseChoiceViewModel*> choices;
        // Only one of found and names was filled, so one of these two loops does nothing.
        for (const SqlDatabaseInfo& info : found)
            choices.append(new DatabaseChoiceViewModel(
                SqlTarget{info.Server, info.Database, Sql::SqlSignIn::Entra, false, std::nullopt}, AzureDetail(info), this));
        for (const QString& name : names) {
            // Everything but the database name is copied from master, so the line keeps the
            // sign-in, user and trust setting it was listed with.
            SqlTarget line = master;
            line.Database = name;
            choices.append(new DatabaseChoiceViewModel(std::move(line), detail, this));
        }
        // Counted before the list is moved into FillChoices.
        const QString foundText = FoundText(choices.size());
        FillChoices(std::move(choices));
        // Remembered so that EntriesChanged or the next listing can take this text away together
        // with the lines it counts.
        m_foundStatus = foundText;
        SetStatus(foundText);
    }
    EndBusy();
}

// Tests the chosen database in the background and accepts it if the test passes or the user
// insists. Acceptance shows as Result and IsDone; the other ways out leave both unchanged.
QCoro::Task<> PickDatabaseViewModel::PickAsync(CancellationToken token)
{
    // On a named server a typed database name wins over the selected line, which is used only when
    // the box is blank. In Azure mode only the selected line counts.
    std::optional<SqlTarget> candidate;
    if (!m_isAzure && !Blank(m_serverName) && !Blank(m_databaseName))
        candidate = ServerTarget(m_databaseName.trimmed());
    else if (m_selectedChoice)
        candidate = m_selectedChoice->Target();
    if (!candidate) {
        SetError(m_isAzure ? QStringLiteral("Pick a database.") : QStringLiteral("Pick a database, or type one's name."));
        co_return;
    }
    if (!m_isAzure && !TakePassword())
        co_return;

    QPointer<PickDatabaseViewModel> self(this);
    BeginBusy();
    SetError(std::nullopt);
    const QString status = QStringLiteral("Testing ") + candidate->Database + QStringLiteral(" on ") + candidate->Server +
                           QStringLiteral("...");
    SetStatus(status);
    Services::RowsmithServices* services = &m_services;
    // The target is copied into the job, so later edits to the entries cannot change what is being
    // tested.
    auto test = Platform::Mvvm::Background::Run(
        [services, target = *candidate](CancellationToken t) {
            services->GetSqlServiceAsync(QList<SqlTarget>{target}, t)->TestAsync(target, t);
        },
        token);
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        co_await test;
    } catch (const OperationCanceledException&) {
        // Kept apart from a failure, so that a cancelled test does not lead to the question
        // whether to use the database anyway.
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Built only after the check above, because Failure reads this object's entries.
    const QString failureText = failure ? Failure(failure, false) : QString();
    // The test is over at this point, so the picker does not count as busy while the question
    // below is open.
    EndBusy();
    ClearStatus(status);
    // The token is checked too, because a cancel can arrive just as the test finishes. The pick is
    // then dropped without an error.
    if (cancelled || token.stop_requested())
        co_return;
    if (failure) {
        const QString question = QStringLiteral("Tessary could not reach ") + candidate->Database + QStringLiteral(" on ") +
                                 candidate->Server + QStringLiteral(". Use it anyway?");
        // A failed test is not final: the server may be out of reach only for now. The reason is
        // shown with the question, and it becomes Error if the user declines.
        const bool anyway = co_await m_services.Dialogs().ConfirmAsync(question, failureText);
        // The dialog is another await, so the picker may have gone in the meantime and has to be
        // checked again.
        if (!self)
            co_return;
        if (!anyway) {
            SetError(failureText);
            co_return;
        }
    }
    // The password is cleared as soon as the pick is accepted. IsDone comes last, so whoever
    // reacts to it finds Result already set.
    SetPassword(QString());
    SetProperty(m_result, candidate, "Result");
    SetProperty(m_isDone, true, "IsDone");
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
