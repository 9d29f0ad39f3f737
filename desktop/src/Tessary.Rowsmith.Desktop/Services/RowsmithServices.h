#pragma once

#include "Tessary.Rowsmith.Desktop/Services/SavedComparison.h"
#include "platform/core/Cancellation.h"
#include "sql-access/ISqlService.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Tessary::Core::Identity {
class DiagnosticCredential;
}
namespace Tessary::Sql {
class SqlPasswords;
}
namespace Tessary::Rowsmith {
class RowsmithService;
class RowsmithSql;
}
namespace Tessary::Assistant {
class AssistantService;
}
namespace Tessary::Desktop::Dialogs {
class IDialogService;
}
namespace Tessary::Desktop::Settings {
class SettingsStore;
}
namespace Tessary::Desktop::ViewModels {
class AccountViewModel;
}

namespace Tessary::Rowsmith::Desktop::Services {

class ComparisonStore;
class IRowsmithWindows;

// The long-lived services the workspace's view models reach, made once at start-up and never
// changed, plus the few operations that combine them.
class RowsmithServices {
public:
    using Credential = std::shared_ptr<Tessary::Core::Identity::DiagnosticCredential>;
    // A new SQL service over the credential (null: none) and the process's password keeper.
    using SqlServiceFactoryType = std::function<std::shared_ptr<Sql::ISqlService>(Credential)>;
    // How the engine reaches the SQL service; tests give scripted rows here.
    using RowsFactoryType = std::function<std::shared_ptr<RowsmithSql>(std::shared_ptr<Sql::ISqlService>)>;

    RowsmithServices(SqlServiceFactoryType sqlServiceFactory, Tessary::Desktop::ViewModels::AccountViewModel& account,
                     Tessary::Assistant::AssistantService* assistant, Tessary::Desktop::Settings::SettingsStore& settings,
                     ComparisonStore& comparisons, Tessary::Desktop::Dialogs::IDialogService& dialogs,
                     IRowsmithWindows& windows, Sql::SqlPasswords& passwords, RowsFactoryType rows = {});

    const SqlServiceFactoryType& SqlServiceFactory() const { return m_sqlServiceFactory; }
    Tessary::Desktop::ViewModels::AccountViewModel& Account() const { return m_account; }
    // None until the assistant is set up.
    Tessary::Assistant::AssistantService* Assistant() const { return m_assistant; }
    Tessary::Desktop::Settings::SettingsStore& Settings() const { return m_settings; }
    ComparisonStore& Comparisons() const { return m_comparisons; }
    Tessary::Desktop::Dialogs::IDialogService& Dialogs() const { return m_dialogs; }
    IRowsmithWindows& Windows() const { return m_windows; }
    Sql::SqlPasswords& Passwords() const { return m_passwords; }
    // The tenant of the current desktop settings.
    std::optional<QString> TenantId() const;

    // Block, so background tasks only. A credential is fetched exactly when a target signs in
    // with Entra; its failures (SignInRequiredException among them) reach the caller.
    std::shared_ptr<Sql::ISqlService> GetSqlServiceAsync(const QList<Sql::SqlTarget>& targets,
                                                         Platform::Core::CancellationToken token) const;
    std::shared_ptr<Sql::ISqlService> GetSqlServiceAsync(bool credential, Platform::Core::CancellationToken token) const;
    std::shared_ptr<RowsmithService> CreateComparerAsync(const SavedComparison& comparison,
                                                         Platform::Core::CancellationToken token) const;

    // UI thread. Asks for every SQL-login password not yet known, once per server and login;
    // false as soon as a prompt is declined. The reason, when given, is shown with each prompt.
    QCoro::Task<bool> EnsurePasswordsAsync(QList<Sql::SqlTarget> targets, std::optional<QString> reason) const;
    // Hands the password to the keeper; the keeper's note when it could keep it only for this run.
    std::optional<QString> RememberPassword(const QString& server, const QString& user, const QString& password,
                                            bool remember) const;

    // "server", then ", Windows sign-in" or ", SQL login <user>", then ", trusts its certificate".
    static QString Describe(const Sql::SqlTarget& target);

private:
    SqlServiceFactoryType m_sqlServiceFactory;
    Tessary::Desktop::ViewModels::AccountViewModel& m_account;
    Tessary::Assistant::AssistantService* m_assistant;
    Tessary::Desktop::Settings::SettingsStore& m_settings;
    ComparisonStore& m_comparisons;
    Tessary::Desktop::Dialogs::IDialogService& m_dialogs;
    IRowsmithWindows& m_windows;
    Sql::SqlPasswords& m_passwords;
    RowsFactoryType m_rows;
};

} // namespace Tessary::Rowsmith::Desktop::Services
