#pragma once

#include "Tessary.Rowsmith.Desktop/ViewModels/DatabaseChoiceViewModel.h"
#include "platform/core/Cancellation.h"
#include "platform/mvvm/ObservableList.h"
#include "platform/mvvm/ViewModelBase.h"
#include "sql-access/SqlTarget.h"

#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

namespace Tessary::Platform::Mvvm {
class AsyncRelayCommand;
class Command;
}

namespace Tessary::Rowsmith::Desktop::Services {
class RowsmithServices;
}

namespace Tessary::Rowsmith::Desktop::ViewModels {

// The database picker: list the account's Azure SQL databases or a named server's, test the
// chosen one and accept it. Any change of the entries a listing depends on drops the listed
// lines, so a line always matches what the entries say. UI thread only; the listing and the test
// run on background work that holds copies, never this object.
class PickDatabaseViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    PickDatabaseViewModel(Services::RowsmithServices& services, QString title, std::optional<Sql::SqlTarget> start,
                          QObject* parent = nullptr);
    ~PickDatabaseViewModel() override;

    const QString& Title() const { return m_title; }
    bool IsAzure() const { return m_isAzure; }
    void SetIsAzure(bool value);
    const QString& ServerName() const { return m_serverName; }
    void SetServerName(QString value);
    bool UseWindows() const { return m_useWindows; }
    void SetUseWindows(bool value);
    bool UseEntra() const { return m_useEntra; }
    void SetUseEntra(bool value);
    bool UseSqlLogin() const { return m_useSqlLogin; }
    void SetUseSqlLogin(bool value);
    const QString& UserName() const { return m_userName; }
    void SetUserName(QString value);
    const QString& Password() const { return m_password; }
    void SetPassword(QString value) { SetProperty(m_password, std::move(value), "Password"); }
    bool RememberPassword() const { return m_rememberPassword; }
    void SetRememberPassword(bool value) { SetProperty(m_rememberPassword, value, "RememberPassword"); }
    bool TrustServerCertificate() const { return m_trustServerCertificate; }
    void SetTrustServerCertificate(bool value);
    const QString& DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(QString value) { SetProperty(m_databaseName, std::move(value), "DatabaseName"); }

    Platform::Mvvm::ObservableList<DatabaseChoiceViewModel*>& Choices() { return m_choices; }
    DatabaseChoiceViewModel* SelectedChoice() const { return m_selectedChoice; }
    void SetSelectedChoice(DatabaseChoiceViewModel* value);

    // True while a listing or a test runs, whichever ends first.
    bool IsBusy() const { return m_busy > 0; }
    const std::optional<QString>& Status() const { return m_status; }
    const std::optional<QString>& Error() const { return m_error; }
    bool IsDone() const { return m_isDone; }
    const std::optional<Sql::SqlTarget>& Result() const { return m_result; }

    Platform::Mvvm::AsyncRelayCommand* ListCommand();
    Platform::Mvvm::AsyncRelayCommand* PickCommand();
    Platform::Mvvm::Command* ListCancelCommand();
    Platform::Mvvm::Command* PickCancelCommand();

    QCoro::Task<> ListAsync(Platform::Core::CancellationToken token);
    QCoro::Task<> PickAsync(Platform::Core::CancellationToken token);

    // Trimmed, lower-cased, without "tcp:" and a ",port": ends with an Azure SQL host suffix.
    static bool IsAzureServer(const QString& name);
    // The target the entries describe for this database; never carries the password.
    Sql::SqlTarget ServerTarget(const QString& database) const;
    // Hands a typed password to the keeper, or checks that one is kept; false with Error set.
    bool TakePassword();
    // The short text of a failed listing or test, with the hint that fits it.
    QString Failure(const std::exception_ptr& failure, bool listing) const;

private:
    void SetStatus(std::optional<QString> value) { SetProperty(m_status, std::move(value), "Status"); }
    void SetError(std::optional<QString> value) { SetProperty(m_error, std::move(value), "Error"); }
    // Status is cleared only while it still shows this text (a listing and a test may overlap).
    void ClearStatus(const QString& mine);
    void BeginBusy();
    void EndBusy();
    void SetSignIn(bool windows, bool entra, bool sqlLogin);
    // The entries changed: lines of an earlier listing no longer match them.
    void EntriesChanged();
    void ClearChoices();
    void FillChoices(QList<DatabaseChoiceViewModel*> choices);

    Services::RowsmithServices& m_services;
    QString m_title;
    bool m_isAzure = true;
    QString m_serverName;
    bool m_useWindows = true;
    bool m_useEntra = false;
    bool m_useSqlLogin = false;
    QString m_userName;
    QString m_password;
    bool m_rememberPassword = false;
    bool m_trustServerCertificate = false;
    QString m_databaseName;
    Platform::Mvvm::ObservableList<DatabaseChoiceViewModel*> m_choices;
    DatabaseChoiceViewModel* m_selectedChoice = nullptr;
    int m_busy = 0;
    std::optional<QString> m_status;
    std::optional<QString> m_error;
    bool m_isDone = false;
    std::optional<Sql::SqlTarget> m_result;
    // The last "found" text a listing showed; it goes when the entries change.
    std::optional<QString> m_foundStatus;
    // Grows with every change of the entries, so a listing can tell its lines went stale.
    quint64 m_entries = 0;
    Platform::Mvvm::AsyncRelayCommand* m_listCommand = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_pickCommand = nullptr;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
