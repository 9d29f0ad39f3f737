#include "shell/ViewModels/AccountViewModel.h"

#include "ShellFixture.h"
#include "foundation/Identity/SignInRequiredException.h"
#include "platform/core/Exceptions.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/Background.h"
#include "shell/Settings/SettingsStore.h"
#include "support/common/AwaitTask.h"
#include "support/qt/Pump.h"
#include "support/shell/FakeSignIn.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace Tessary;
using namespace Tessary::Desktop;
using Core::Identity::DiagnosticCredential;
using Core::Identity::SignInAccount;
using Core::Identity::SignInMode;
using Platform::Core::CancellationToken;
using Tests::FakeSignIn;
using ViewModels::AccountViewModel;

namespace {

class AccountTest : public Tests::ShellFixture {
protected:
    AccountTest() : store(m_folder.File("desktop.json")), model(service, store) {}

    static void Run(QCoro::Task<> task) { Tests::Await(std::move(task)); }
    // As the workspace asks: from a background thread.
    std::shared_ptr<DiagnosticCredential> Credential()
    {
        return std::async(std::launch::async, [this] { return model.GetCredentialAsync({}); }).get();
    }
    void UseAzureCli(bool on, std::optional<QString> tenant = {})
    {
        Settings::DesktopSettings s = store.Current();
        s.UseAzureCli = on;
        s.TenantId = std::move(tenant);
        store.Save(s);
    }

    FakeSignIn service;
    Settings::SettingsStore store;
    AccountViewModel model;
};

} // namespace

TEST(AccountInitials, InitialsOfTable)
{
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {"jane.doe@contoso.com", "JD"}, {"anna-lena_smith", "AL"}, {"ann", "A"}, {"42 team", "4T"},
        {"@home", std::nullopt},        {"_x y", "XY"},            {"   ", std::nullopt}, {"", std::nullopt},
        {std::nullopt, std::nullopt},   {QString::fromUtf8("émile zola"), QString::fromUtf8("ÉZ")},
        {"a\tb", "A"},                  {QString::fromUtf8("ßa x"), QString::fromUtf8("ßX")},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(AccountViewModel::InitialsOf(name), expected) << name.value_or("<none>").toStdString();
}

TEST_F(AccountTest, TwoConcurrentRequestsMakeOneServiceCallAndShareTheCredential)
{
    auto a = std::async(std::launch::async, [&] { return model.GetCredentialAsync({}); });
    auto b = std::async(std::launch::async, [&] { return model.GetCredentialAsync({}); });
    const auto first = a.get();
    EXPECT_EQ(first, b.get());
    EXPECT_EQ(service.CredentialCalls(), 1);
    EXPECT_EQ(service.modes.front(), SignInMode::Browser);
}

TEST_F(AccountTest, AFailedFetchCachesNothingAndReleasesTheGate)
{
    EXPECT_THROW(model.GetCredentialAsync({}), Platform::Core::InvalidOperationException) << "never on the UI thread";
    service.failCredential = true;
    EXPECT_THROW(Credential(), Core::Identity::SignInRequiredException);
    service.failCredential = false;
    EXPECT_NE(Credential(), nullptr);
    EXPECT_EQ(service.CredentialCalls(), 2);
}

TEST_F(AccountTest, ARequestDuringASignInWaitsAndGetsTheNewAccountsCredential)
{
    const auto before = Credential();
    model.SignInCommand()->Execute();
    EXPECT_TRUE(model.IsBusy());
    ASSERT_TRUE(Tests::PumpUntil([&] { return model.SignInCommand()->IsRunning() && service.signInStarted; }));
    std::atomic<bool> got = false;
    std::shared_ptr<DiagnosticCredential> during;
    std::thread worker([&] {
        during = model.GetCredentialAsync({});
        got = true;
    });
    QTest::qWait(100);
    EXPECT_FALSE(got) << "the credential waits for the sign-in";
    service.ReleaseSignIn();
    ASSERT_TRUE(Tests::PumpUntil([&] { return got.load() && !model.IsBusy(); }));
    worker.join();
    EXPECT_NE(during, before) << "fetched again after the sign-in forgot the old one";
    EXPECT_EQ(service.CredentialCalls(), 2);
    EXPECT_EQ(model.AccountText(), "Signed in as new.user@contoso.com");
    EXPECT_EQ(model.Initials(), "NU");
    EXPECT_EQ(model.TenantText(), "Tenant tenant-new");
    EXPECT_TRUE(model.IsSignedIn());
}

TEST_F(AccountTest, CancellingASignInIsSilentAndKeepsTheAccountShown)
{
    service.remembered = SignInAccount{QStringLiteral("old@x.com"), std::nullopt};
    Run(model.RefreshAsync({}));
    model.SetError(QStringLiteral("earlier"));
    model.SignInCommand()->Execute();
    ASSERT_TRUE(Tests::PumpUntil([&] { return service.signInStarted; }));
    EXPECT_TRUE(model.SignInCancelCommand()->CanExecute());
    model.SignInCancelCommand()->Execute();
    ASSERT_TRUE(Tests::PumpUntil([&] { return !model.SignInCommand()->IsRunning(); }));
    EXPECT_EQ(model.Error(), std::nullopt);
    EXPECT_FALSE(model.IsBusy());
    EXPECT_EQ(model.AccountText(), "Signed in as old@x.com");
    EXPECT_NE(Credential(), nullptr) << "the gate was released";
}

TEST_F(AccountTest, AFailedSignInSaysSoAndLeavesNothingBusy)
{
    service.signInFailure = QStringLiteral("The browser was closed.");
    service.releaseSignIn = true;
    Run(model.SignInAsync({}));
    EXPECT_EQ(model.Error(), "Sign in failed: The browser was closed.");
    EXPECT_FALSE(model.IsBusy());
    EXPECT_FALSE(model.IsSignedIn());
}

TEST_F(AccountTest, RefreshShowsTheRememberedAccountTheSettingsTenantWinsAndSignOutForgets)
{
    Run(model.RefreshAsync({}));
    EXPECT_EQ(model.AccountText(), "Not signed in");
    model.SetError(QStringLiteral("kept"));
    Run(model.RefreshAsync({}));
    EXPECT_EQ(model.Error(), "kept") << "a refresh that finds nobody keeps the message";

    service.remembered = SignInAccount{QStringLiteral("jane.doe@contoso.com"), QStringLiteral("home")};
    UseAzureCli(false, QStringLiteral("chosen"));
    Run(model.RefreshAsync({}));
    EXPECT_EQ(model.AccountText(), "Signed in as jane.doe@contoso.com");
    EXPECT_EQ(model.TenantText(), "Tenant chosen");
    EXPECT_EQ(model.UserName(), "jane.doe@contoso.com");
    EXPECT_EQ(model.Error(), std::nullopt);

    Run(model.SignOutAsync());
    EXPECT_EQ(service.signOuts, 1);
    EXPECT_FALSE(model.IsSignedIn());
    EXPECT_EQ(model.Initials(), std::nullopt);
    EXPECT_EQ(model.TenantText(), std::nullopt);
}

TEST_F(AccountTest, AnOvertakenOrCancelledRefreshAppliesNothingQuietly)
{
    // The first reading of the account waits until the test lets it answer "old".
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> reads = 0;
    service.onAccount = [&](CancellationToken) {
        if (reads++ == 0)
            released.wait();
    };
    const SignInAccount old{QStringLiteral("old@contoso.com"), QStringLiteral("t")};
    const SignInAccount current{QStringLiteral("new@contoso.com"), QStringLiteral("t")};

    for (const bool cancelFirst : {false, true}) {
        SCOPED_TRACE(cancelFirst ? "cancelled" : "overtaken");
        reads = 0;
        release = {};
        released = release.get_future().share();
        std::stop_source first;
        bool firstDone = false;
        // Named, so its captures outlive the suspended first refresh.
        auto refreshFirst = [&]() -> QCoro::Task<> {
            co_await model.RefreshAsync(first.get_token());
            firstDone = true;
        };
        QCoro::Task<> firstRun = refreshFirst();
        ASSERT_TRUE(Tests::PumpUntil([&] { return reads == 1; }));
        if (cancelFirst)
            first.request_stop();
        service.remembered = current;
        Run(model.RefreshAsync({}));
        EXPECT_EQ(model.AccountText(), "Signed in as new@contoso.com");
        service.remembered = old; // what the first reading now answers
        release.set_value();
        ASSERT_TRUE(Tests::PumpUntil([&] { return firstDone; })) << "ends without a failure";
        EXPECT_EQ(model.AccountText(), "Signed in as new@contoso.com");
        EXPECT_EQ(model.UserName(), "new@contoso.com");
    }
}

TEST_F(AccountTest, AzureCliModeShowsItsTextsAndTheNextCredentialUsesTheNewMode)
{
    Credential();
    UseAzureCli(true);
    Run(model.RefreshAsync({}));
    EXPECT_EQ(model.AccountText(), "Signed in through az login");
    EXPECT_TRUE(model.IsSignedIn());
    EXPECT_EQ(model.Initials(), std::nullopt);
    EXPECT_EQ(model.UserName(), std::nullopt);
    EXPECT_EQ(model.TenantText(), std::nullopt);
    EXPECT_TRUE(model.UsesAzureCli());
    Credential();
    EXPECT_EQ(service.modes, (std::vector<SignInMode>{SignInMode::Browser, SignInMode::AzureCli}));

    Run(model.SignInAsync({}));
    EXPECT_EQ(model.Error(), "Tessary is set to use az login. Run az login in a terminal to change who is signed in.");
    EXPECT_FALSE(service.signInStarted);
    Run(model.SignOutAsync());
    EXPECT_EQ(model.Error(), "Tessary is set to use az login. Run az logout in a terminal to sign out.");
    EXPECT_EQ(service.signOuts, 0);

    UseAzureCli(true, QStringLiteral("t9"));
    Run(model.RefreshAsync({}));
    EXPECT_EQ(model.TenantText(), "Tenant t9");
}
