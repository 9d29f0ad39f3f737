#pragma once

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/PickDatabaseViewModel.h"
#include "foundation/Identity/ISignInService.h"
#include "foundation/Resources/ResourceGraphService.h"
#include "platform/http/HttpClient.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "shell/Dialogs/IDialogService.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "sql-access/SqlPasswords.h"
#include "sql-access/SqlService.h"
#include "support/common/AwaitTask.h"
#include "support/common/TemporaryFolder.h"
#include "support/desktop/ScriptedWindows.h"
#include "support/secrets/FakeSecretStore.h"
#include "support/shell/FakeSignIn.h"
#include "support/shell/RecordingDialogs.h"
#include "support/http/TestHttpServer.h"
#include "support/qt/Pump.h"
#include "support/tds/TdsTestServer.h"

#include <gtest/gtest.h>

namespace Tessary::Tests::Picker {

using Rowsmith::Desktop::Services::RowsmithServices;
using Rowsmith::Desktop::ViewModels::PickDatabaseViewModel;
using Sql::SqlSignIn;
using Sql::SqlTarget;

// A token credential that hands out one fixed token (the shared fake sign-in's refuses them).
class FixedToken : public Platform::Identity::TokenCredential {
public:
    Platform::Identity::AccessToken GetTokenAsync(const Platform::Identity::TokenRequestContext&,
                                                  Platform::Core::CancellationToken) override
    {
        return {QStringLiteral("graph-token"), QDateTime::currentDateTimeUtc().addSecs(3600)};
    }
};

// The service bag over real SQL services (TDS test servers), an Azure listing over a loopback
// HTTP server, a memory secret store and recording dialogs.
struct PickerFixture : ::testing::Test {
    PickerFixture()
        : settings(folder.Path() + QStringLiteral("/desktop.json")), account(signIn, settings),
          comparisons(folder.Path() + QStringLiteral("/rowsmith-desktop.json")),
          services(
              [this](RowsmithServices::Credential credential) -> std::shared_ptr<Sql::ISqlService> {
                  Sql::SqlService::ResourceGraphFactory listing = [this](Sql::SqlService::Credential c) {
                      using namespace Core::Resources;
                      return std::shared_ptr<IResourceGraphService>(std::make_shared<ResourceGraphService>(
                          std::move(c),
                          ResourceGraphEndpoint{QUrl(graph.BaseUrl() + QStringLiteral("/graph")),
                                                std::make_shared<Platform::Http::HttpClient>(Platform::Http::HttpClientOptions{
                                                    .Version = Platform::Http::HttpVersion::Http11})}));
                  };
                  // The listing signs in with a token of its own; the account's stands for being signed in.
                  auto token = credential ? std::make_shared<FixedToken>() : nullptr;
                  return std::make_shared<Sql::SqlService>(std::move(token), &passwords, std::move(listing));
              },
              account, nullptr, settings, comparisons, dialogs, windows, passwords)
    {
    }

    void SignIn()
    {
        signIn.remembered = Core::Identity::SignInAccount{QStringLiteral("ann@example.test"), QStringLiteral("t1")};
        Await(account.RefreshAsync({}));
    }

    // A picker on a named server: the TDS server at this port, signing in as "tester".
    std::unique_ptr<PickDatabaseViewModel> NamedPicker(const Tds::TdsTestServer& server, bool trust = true)
    {
        auto picker = std::make_unique<PickDatabaseViewModel>(services, QStringLiteral("Source"), std::nullopt);
        picker->SetIsAzure(false);
        picker->SetServerName(QStringLiteral("127.0.0.1,%1").arg(server.Port()));
        picker->SetUseSqlLogin(true);
        picker->SetUserName(QStringLiteral("tester"));
        picker->SetTrustServerCertificate(trust);
        return picker;
    }

    // Runs a command and waits until it has ended.
    static bool Run(Platform::Mvvm::AsyncRelayCommand* command)
    {
        command->Execute();
        return PumpUntil([command] { return !command->IsRunning(); }, 15000);
    }

    TemporaryFolder folder;
    std::shared_ptr<FakeSecretStore> store = std::make_shared<FakeSecretStore>();
    Sql::SqlPasswords passwords{store};
    QByteArray graphReply = R"({"data":[]})";
    Tessary::Test::Http::TestHttpServer graph{[this](const Tessary::Test::Http::ReceivedRequest&) {
        return Tessary::Test::Http::ServedResponse::Json(200, graphReply);
    }};
    FakeSignIn signIn;
    Desktop::Settings::SettingsStore settings;
    Desktop::ViewModels::AccountViewModel account;
    Rowsmith::Desktop::Services::ComparisonStore comparisons;
    RecordingDialogs dialogs;
    Rowsmith::Desktop::Testing::ScriptedWindows windows;
    RowsmithServices services;
};

} // namespace Tessary::Tests::Picker
