/*
 * Builds SQL services and comparers on demand from parts handed over at start-up, and collects
 * SQL-login passwords. For a comparer, the targets decide whether a credential is fetched, the
 * factory makes a SQL service from it, and the rows factory wraps that for the engine. Passwords
 * go a separate way, from the prompt into the shared keeper, so EnsurePasswordsAsync runs on the
 * UI thread before the background work starts.
 */
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"

#include "Tessary.Rowsmith.Desktop/Services/IRowsmithWindows.h"
#include "engine/RowsmithService.h"
#include "engine/SqlServiceRows.h"
#include "platform/core/Exceptions.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "sql-access/SqlPasswords.h"

#include <QSet>
#include <algorithm>

namespace Tessary::Rowsmith::Desktop::Services {

using Platform::Core::CancellationToken;
using Sql::SqlSignIn;
using Sql::SqlTarget;

RowsmithServices::RowsmithServices(SqlServiceFactoryType sqlServiceFactory,
                                   Tessary::Desktop::ViewModels::AccountViewModel& account,
                                   Tessary::Assistant::AssistantService* assistant,
                                   Tessary::Desktop::Settings::SettingsStore& settings, ComparisonStore& comparisons,
                                   Tessary::Desktop::Dialogs::IDialogService& dialogs, IRowsmithWindows& windows,
                                   Sql::SqlPasswords& passwords, RowsFactoryType rows)
    : m_sqlServiceFactory(std::move(sqlServiceFactory)), m_account(account), m_assistant(assistant), m_settings(settings),
      m_comparisons(comparisons), m_dialogs(dialogs), m_windows(windows), m_passwords(passwords), m_rows(std::move(rows))
{
    // The member is tested because the parameter has already been moved from; an empty function
    // selects SqlServiceRows.
    if (!m_rows)
        m_rows = [](std::shared_ptr<Sql::ISqlService> sql) { return std::make_shared<SqlServiceRows>(std::move(sql)); };
}

std::optional<QString> RowsmithServices::TenantId() const
{
    return m_settings.Current().TenantId;
}

std::shared_ptr<Sql::ISqlService> RowsmithServices::GetSqlServiceAsync(const QList<SqlTarget>& targets,
                                                                       CancellationToken token) const
{
    // One Entra target is enough, since one service serves the whole list: a Windows source with
    // an Entra target gives true, an empty list false.
    const bool entra = std::any_of(targets.begin(), targets.end(),
                                   [](const SqlTarget& target) { return target.SignIn == SqlSignIn::Entra; });
    return GetSqlServiceAsync(entra, std::move(token));
}

std::shared_ptr<Sql::ISqlService> RowsmithServices::GetSqlServiceAsync(bool credential, CancellationToken token) const
{
    if (!credential)
        return m_sqlServiceFactory(nullptr);
    return m_sqlServiceFactory(m_account.GetCredentialAsync(std::move(token)));
}

std::shared_ptr<RowsmithService> RowsmithServices::CreateComparerAsync(const SavedComparison& comparison,
                                                                       CancellationToken token) const
{
    // The token covers only the credential fetch; callers pass it again to each match, compare or
    // read.
    auto sql = GetSqlServiceAsync(QList<SqlTarget>{comparison.Source, comparison.Target}, std::move(token));
    return std::make_shared<RowsmithService>(m_rows(std::move(sql)));
}

QCoro::Task<bool> RowsmithServices::EnsurePasswordsAsync(QList<SqlTarget> targets, std::optional<QString> reason) const
{
    struct Login {
        QString server;
        QString user;
    };
    QList<Login> logins;
    QSet<QString> seen;
    for (const SqlTarget& target : targets) {
        // A SQL login without a user name has nothing to ask for, so a result of true does not
        // promise a password for it.
        if (target.SignIn != SqlSignIn::SqlLogin || !target.UserName || target.UserName->trimmed().isEmpty())
            continue;
        Login login{target.Server.trimmed(), target.UserName->trimmed()};
        // Letter case and outer blanks make no new login: "SQL1" with "sa" and "sql1 " with "SA"
        // both give "sql1|sa", so one prompt opens, in the first spelling.
        if (!seen.contains(login.server.toLower() + u'|' + login.user.toLower())) {
            seen.insert(login.server.toLower() + u'|' + login.user.toLower());
            logins.append(std::move(login));
        }
    }
    // Members are read through this pointer only: the bag outlives every view model that asks.
    const RowsmithServices* self = this;
    for (const Login& login : logins) {
        if (self->m_passwords.Get(login.server, login.user))
            continue;
        const std::optional<SqlPasswordAnswer> answer =
            co_await self->m_windows.AskPasswordAsync(login.server, login.user, reason);
        // Answers given before this one was declined have already gone to the keeper and are not
        // taken back.
        if (!answer)
            co_return false;
        self->RememberPassword(login.server, login.user, answer->Password, answer->Remember);
    }
    co_return true;
}

std::optional<QString> RowsmithServices::RememberPassword(const QString& server, const QString& user,
                                                          const QString& password, bool remember) const
{
    // Only InvalidOperationException becomes a note; other exceptions reach the caller.
    try {
        m_passwords.Set(server, user, password, remember);
        return std::nullopt;
    } catch (const Platform::Core::InvalidOperationException& kept) {
        return kept.Message();
    }
}

// Entra adds no words of its own, so such a server without the certificate flag is shown by name
// alone. "db1" with login "sa" and the flag gives "db1, SQL login sa, trusts its certificate".
QString RowsmithServices::Describe(const SqlTarget& target)
{
    QStringList parts;
    if (target.SignIn == SqlSignIn::Windows)
        parts.append(QStringLiteral("Windows sign-in"));
    else if (target.SignIn == SqlSignIn::SqlLogin)
        parts.append(QStringLiteral("SQL login ") + target.UserName.value_or(QString()));
    if (target.TrustServerCertificate)
        parts.append(QStringLiteral("trusts its certificate"));
    if (parts.isEmpty())
        return target.Server;
    return target.Server + QStringLiteral(", ") + parts.join(QStringLiteral(", "));
}

} // namespace Tessary::Rowsmith::Desktop::Services
