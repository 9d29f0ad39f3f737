// The comparison editor (tables with left-out ones, and with an error) and the database picker
// (Azure, and a named server with a SQL login listed from the sample server).
#include "Shots.h"

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/PickDatabaseViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/ComparisonSettingsWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/PickDatabaseWindow.h"
#include "engine/TableMatcher.h"
#include "foundation/Identity/ISignInService.h"
#include "foundation/Secrets/ISecretStore.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "shell/Dialogs/IDialogService.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "sql-access/SqlPasswords.h"
#include "sql-access/SqlService.h"
#include "support/desktop/ScriptedWindows.h"
#include "support/engine/SchemaBuilders.h"
#include "support/sample/SampleServer.h"

#include <QHash>
#include <QTemporaryDir>
#include <mutex>

namespace {

using namespace Tessary;
using Rowsmith::Desktop::Services::RowsmithServices;
using Rowsmith::Desktop::ViewModels::ComparisonSettingsViewModel;
using Rowsmith::Desktop::ViewModels::PickDatabaseViewModel;
using Sql::SqlSignIn;
using Sql::SqlTarget;

struct NobodySignedIn : Core::Identity::ISignInService {
    std::shared_ptr<Core::Identity::DiagnosticCredential> GetCredentialAsync(Core::Identity::SignInMode,
                                                                             Platform::Core::CancellationToken) override
    {
        throw Platform::Core::InvalidOperationException(QStringLiteral("Nobody is signed in."));
    }
    Core::Identity::SignInAccount SignInAsync(Platform::Core::CancellationToken) override { return {}; }
    std::optional<Core::Identity::SignInAccount> GetAccountAsync(Platform::Core::CancellationToken) override { return {}; }
    bool SignOut() override { return false; }
};

struct MemorySecrets : Core::ISecretStore {
    std::optional<QString> Get(const QString& key) override
    {
        std::lock_guard lock(m_lock);
        return m_values.contains(key) ? std::optional<QString>(m_values.value(key)) : std::nullopt;
    }
    void Set(const QString& key, const QString& value) override
    {
        std::lock_guard lock(m_lock);
        m_values.insert(key, value);
    }
    bool Remove(const QString& key) override
    {
        std::lock_guard lock(m_lock);
        return m_values.remove(key) > 0;
    }

private:
    std::mutex m_lock;
    QHash<QString, QString> m_values;
};

struct NoQuestions : Desktop::Dialogs::IDialogService {
    QCoro::Task<bool> ConfirmAsync(QString, QString) override { co_return false; }
};

// The service bag over real SQL services and a private data folder.
struct Bag {
    QTemporaryDir folder;
    NobodySignedIn signIn;
    Desktop::Settings::SettingsStore settings{folder.filePath(QStringLiteral("desktop.json"))};
    Desktop::ViewModels::AccountViewModel account{signIn, settings};
    Rowsmith::Desktop::Services::ComparisonStore store{folder.filePath(QStringLiteral("rowsmith-desktop.json"))};
    NoQuestions dialogs;
    Rowsmith::Desktop::Testing::ScriptedWindows windows;
    Sql::SqlPasswords passwords{std::make_shared<MemorySecrets>()};
    RowsmithServices services{[this](RowsmithServices::Credential credential) -> std::shared_ptr<Sql::ISqlService> {
                                  return std::make_shared<Sql::SqlService>(std::move(credential), &passwords);
                              },
                              account, nullptr, settings, store, dialogs, windows, passwords};
    std::unique_ptr<Sample::SampleServer> server;
    std::unique_ptr<QObject> model;
};

SqlTarget Side(const QString& server, const QString& database, SqlSignIn signIn, std::optional<QString> user = {})
{
    return SqlTarget{server, database, signIn, signIn != SqlSignIn::Entra, std::move(user)};
}

// An open comparison's match: the source's tables, of which some have no twin or no key.
std::shared_ptr<const Rowsmith::DataMatch> Match(const Rowsmith::Desktop::Services::SavedComparison& saved)
{
    using namespace Rowsmith::Testing;
    QList<Sql::Schema::TableInfo> both;
    for (const char* name : {"Customers", "CustomerNotes", "Invoices", "InvoiceLines", "Log?", "Log1", "Orders",
                             "OrderLines", "Products", "ProductPrices", "Regions", "Shipments", "Suppliers", "Warehouses"})
        both << Keyed(QString::fromLatin1(name));
    QList<Sql::Schema::TableInfo> source = both;
    source << Keyed(QStringLiteral("ImportStaging"))
           << Table(QStringLiteral("dbo"), QStringLiteral("AuditTrail"),
                    {Column(QStringLiteral("At"), QStringLiteral("datetime2")), Column(QStringLiteral("What"), QStringLiteral("nvarchar(max)"))});
    auto match = std::make_shared<Rowsmith::DataMatch>();
    match->Source = saved.Source;
    match->Target = saved.Target;
    match->SourceSchema = Database(saved.Source.Database, source);
    match->TargetSchema = Database(saved.Target.Database, both << Table(QStringLiteral("dbo"), QStringLiteral("AuditTrail"),
                                                                        {Column(QStringLiteral("At"), QStringLiteral("datetime2"))}));
    match->Tables = Rowsmith::TableMatcher::Match(match->SourceSchema, match->TargetSchema, {});
    return match;
}

Screenshots::Scene Editor(bool withError)
{
    auto bag = std::make_shared<Bag>();
    Rowsmith::Desktop::Services::SavedComparison saved;
    saved.Source = Side(QStringLiteral("sql-prod-02.contoso.local"), QStringLiteral("Sales"), SqlSignIn::Windows);
    saved.Target = Side(QStringLiteral("sql-test-01.contoso.local,1433"), QStringLiteral("Sales_Test"), SqlSignIn::SqlLogin,
                        QStringLiteral("rowsmith"));
    saved.Exclude = {QStringLiteral("dbo.Regions"), QStringLiteral("dbo.Warehouses")};
    auto* model = new ComparisonSettingsViewModel(bag->services, saved, Match(saved));
    bag->model.reset(model);
    auto window = std::make_unique<Rowsmith::Desktop::Views::ComparisonSettingsWindow>(model);
    auto* editor = model;
    return Screenshots::Scene{bag, std::move(window), [editor, withError] {
                                  if (editor->IsLoading() || editor->Tables().IsEmpty())
                                      return false;
                                  if (withError && !editor->Error()) {
                                      for (auto* table : editor->Tables())
                                          if (table->Name() == QStringLiteral("dbo.Log?"))
                                              table->SetIsChecked(false);
                                      editor->Save();
                                  }
                                  return true;
                              }};
}

const bool editor = Screenshots::Register(QStringLiteral("editor"), [] { return Editor(false); });
const bool editorError = Screenshots::Register(QStringLiteral("editor-error"), [] { return Editor(true); });

const bool pickerAzure = Screenshots::Register(QStringLiteral("picker-azure"), [] {
    auto bag = std::make_shared<Bag>();
    auto* model = new PickDatabaseViewModel(bag->services, QStringLiteral("Source: the database to copy rows from"), std::nullopt);
    bag->model.reset(model);
    model->ListCommand()->Execute(); // nobody is signed in: the picker says so
    return Screenshots::Scene{bag, std::make_unique<Rowsmith::Desktop::Views::PickDatabaseWindow>(model),
                              [model] { return model->Error().has_value(); }};
});

const bool pickerServer = Screenshots::Register(QStringLiteral("picker-server"), [] {
    auto bag = std::make_shared<Bag>();
    bag->server = std::make_unique<Sample::SampleServer>(Sample::Source());
    auto* model = new PickDatabaseViewModel(bag->services, QStringLiteral("Target: the database to change to match Sales"),
                                            std::nullopt);
    bag->model.reset(model);
    model->SetIsAzure(false);
    model->SetServerName(bag->server->Address());
    model->SetUseSqlLogin(true);
    model->SetUserName(QString::fromLatin1(Sample::UserName));
    model->SetPassword(QString::fromLatin1(Sample::Password));
    model->SetTrustServerCertificate(true);
    model->ListCommand()->Execute();
    return Screenshots::Scene{bag, std::make_unique<Rowsmith::Desktop::Views::PickDatabaseWindow>(model), [model] {
                                  if (model->IsBusy() || model->Choices().IsEmpty())
                                      return false;
                                  model->SetSelectedChoice(model->Choices()[0]);
                                  return true;
                              }};
});

} // namespace
