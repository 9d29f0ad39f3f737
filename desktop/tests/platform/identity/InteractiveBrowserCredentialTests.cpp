#include "platform/identity/InteractiveBrowserCredential.h"

#include "platform/core/Exceptions.h"
#include "platform/identity/IdentityExceptions.h"
#include "platform/secrets/MemorySecretStorage.h"
#include "platform/secrets/SecretStorageException.h"
#include "support/http/FakeEntra.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace Tessary::Platform::Core;
using namespace Tessary::Platform::Identity;
using namespace Tessary::Platform::Secrets;
using namespace Tessary::Test::Http;
using namespace std::chrono_literals;

namespace {

const QString Management = QStringLiteral("https://management.azure.com/.default");

class InteractiveBrowserCredentialTest : public ::testing::Test {
protected:
    InteractiveBrowserCredentialOptions Options(std::optional<AuthenticationRecord> record = std::nullopt)
    {
        InteractiveBrowserCredentialOptions options;
        options.AuthenticationRecord = std::move(record);
        options.TokenCachePersistenceOptions =
            TokenCachePersistenceOptions{.Name = "tessary", .OpenStorage = [this](const QString& name) {
                                             opened.append(name);
                                             return storage;
                                         }};
        options.AdditionallyAllowedTenants = {"*"};
        options.ClientId = entra.ClientId();
        options.AuthorityHost = entra.AuthorityHost();
        options.OpenBrowser = [this](const QUrl& url) { entra.Open(url); };
        return options;
    }

    // Whether the failure, or any failure inside it, is of kind T.
    template <class T>
    static bool ChainHas(std::exception_ptr failure)
    {
        while (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const T&) {
                return true;
            } catch (const Exception& e) {
                failure = e.Inner();
            } catch (...) {
                return false;
            }
        }
        return false;
    }

    FakeEntra entra;
    std::shared_ptr<MemorySecretStorage> storage = std::make_shared<MemorySecretStorage>();
    QStringList opened;
};

} // namespace

TEST_F(InteractiveBrowserCredentialTest, AuthenticateRunsTheCodeFlowWithPkceStateAndLoopback)
{
    InteractiveBrowserCredential credential(Options());
    const AuthenticationRecord record = credential.AuthenticateAsync({{Management}, std::nullopt}, {});

    EXPECT_EQ(record.Username, entra.Username());
    EXPECT_EQ(record.TenantId, entra.HomeTenant());
    EXPECT_EQ(record.HomeAccountId, entra.ObjectId() + "." + entra.HomeTenant());
    EXPECT_EQ(record.Authority, "127.0.0.1");
    EXPECT_EQ(record.ClientId, entra.ClientId());
    EXPECT_TRUE(entra.LastBrowserPage().contains("You are signed in."));

    ASSERT_EQ(entra.AuthorizeRequests().size(), 1);
    const QUrlQuery authorize = entra.AuthorizeRequests().first();
    EXPECT_EQ(authorize.queryItemValue("code_challenge_method"), "S256");
    EXPECT_FALSE(authorize.queryItemValue("code_challenge").isEmpty());
    EXPECT_FALSE(authorize.queryItemValue("state").isEmpty());
    EXPECT_TRUE(authorize.queryItemValue("redirect_uri", QUrl::FullyDecoded).startsWith("http://localhost:"));
    EXPECT_TRUE(authorize.queryItemValue("scope", QUrl::FullyDecoded).contains(Management));

    ASSERT_EQ(entra.TokenRequests().size(), 1);
    EXPECT_EQ(entra.TokenRequests().first().GrantType, "authorization_code");
    EXPECT_EQ(entra.TokenRequests().first().Tenant, "organizations");
    EXPECT_EQ(opened, QStringList{"tessary"});
    // The tokens went to the protected storage and nowhere else.
    ASSERT_TRUE(storage->Item().has_value());
    EXPECT_TRUE(storage->Item()->contains("rt-"));
}

TEST_F(InteractiveBrowserCredentialTest, RememberedAccountGetsTokensSilentlyFromCacheThenByRefreshPerTenant)
{
    const AuthenticationRecord record = InteractiveBrowserCredential(Options()).AuthenticateAsync({{Management}, std::nullopt}, {});
    entra.LastBrowserPage();

    auto options = Options(record);
    options.DisableAutomaticAuthentication = true;
    InteractiveBrowserCredential later(options);

    const QString sql = QStringLiteral("https://database.windows.net/.default");
    const QString other = QStringLiteral("bbbbbbbb-0000-0000-0000-000000000002");
    // The sign-in's own token, kept under the user's tenant; then a refresh per new scope or tenant.
    const AccessToken management = later.GetTokenAsync({{Management}, std::nullopt}, {});
    const AccessToken home = later.GetTokenAsync({{sql}, std::nullopt}, {});
    const AccessToken homeAgain = later.GetTokenAsync({{sql}, entra.HomeTenant()}, {});
    const AccessToken guest = later.GetTokenAsync({{sql}, other}, {});
    const AccessToken guestAgain = later.GetTokenAsync({{sql}, other}, {});

    EXPECT_TRUE(management.Token.startsWith("at-organizations-")) << management.Token.toStdString();
    EXPECT_EQ(home.Token, homeAgain.Token);
    EXPECT_EQ(guest.Token, guestAgain.Token);
    EXPECT_NE(home.Token, guest.Token);
    EXPECT_TRUE(guest.Token.startsWith("at-bbbbbbbb-")) << guest.Token.toStdString();
    EXPECT_GT(home.ExpiresOn, QDateTime::currentDateTimeUtc().addSecs(3000));
    EXPECT_EQ(entra.BrowserOpenings(), 1);
    const auto grants = entra.TokenRequests();
    ASSERT_EQ(grants.size(), 3);
    EXPECT_EQ(grants[0].GrantType, "authorization_code");
    EXPECT_EQ(grants[1].GrantType, "refresh_token");
    EXPECT_EQ(grants[1].Tenant, entra.HomeTenant());
    EXPECT_EQ(grants[2].GrantType, "refresh_token");
    EXPECT_EQ(grants[2].Tenant, other);
}

TEST_F(InteractiveBrowserCredentialTest, WithoutAutomaticAuthenticationNeverOpensTheBrowserForATokenRequest)
{
    // No record at all, and a record whose refresh token the authority no longer takes.
    auto options = Options();
    options.DisableAutomaticAuthentication = true;
    EXPECT_THROW(InteractiveBrowserCredential(options).GetTokenAsync({{Management}, std::nullopt}, {}),
                 AuthenticationRequiredException);

    const AuthenticationRecord record = InteractiveBrowserCredential(Options()).AuthenticateAsync({{Management}, std::nullopt}, {});
    entra.LastBrowserPage();
    entra.RevokeRefreshTokens();
    auto remembered = Options(record);
    remembered.DisableAutomaticAuthentication = true;
    try {
        InteractiveBrowserCredential(remembered).GetTokenAsync({{"https://database.windows.net/.default"}, std::nullopt}, {});
        FAIL() << "no failure";
    } catch (const AuthenticationRequiredException& failure) {
        // The authority's reason stays readable, and its refusal is kept inside.
        EXPECT_TRUE(failure.Message().contains("(invalid_grant): AADSTS70000: refused.")) << failure.Message().toStdString();
        EXPECT_FALSE(failure.Message().contains("Trace ID"));
        EXPECT_THROW(std::rethrow_exception(failure.Inner()), OAuthErrorException);
    }
    EXPECT_EQ(entra.BrowserOpenings(), 1);

    // Asked explicitly, it still signs in.
    InteractiveBrowserCredential(remembered).AuthenticateAsync({{Management}, std::nullopt}, {});
    EXPECT_EQ(entra.BrowserOpenings(), 2);
}

TEST_F(InteractiveBrowserCredentialTest, ProtectedStorageFailureIsACachePersistenceFailureInsideTheChain)
{
    storage->FailWith(MemorySecretStorage::Operation::Write,
                      std::make_exception_ptr(SecretStorageException("The keyring is locked.")));
    InteractiveBrowserCredential credential(Options());
    try {
        credential.AuthenticateAsync({{Management}, std::nullopt}, {});
        FAIL() << "no failure";
    } catch (const AuthenticationFailedException& failure) {
        EXPECT_TRUE(ChainHas<TokenCachePersistenceException>(std::current_exception()));
    }

    auto unreachable = Options();
    unreachable.TokenCachePersistenceOptions->OpenStorage = [](const QString&) -> std::shared_ptr<ISecretStorage> {
        throw SecretStorageException("No Secret Service.");
    };
    try {
        InteractiveBrowserCredential(unreachable).AuthenticateAsync({{Management}, std::nullopt}, {});
        FAIL() << "no failure";
    } catch (const AuthenticationFailedException&) {
        EXPECT_TRUE(ChainHas<TokenCachePersistenceException>(std::current_exception()));
    }
    // The store is checked before the user is sent to the browser for nothing.
    entra.LastBrowserPage();
    EXPECT_EQ(entra.BrowserOpenings(), 1);
}

TEST_F(InteractiveBrowserCredentialTest, RefusedForgedOrDisallowedSignInsFail)
{
    entra.RefuseSignIn();
    EXPECT_THROW(InteractiveBrowserCredential(Options()).AuthenticateAsync({{Management}, std::nullopt}, {}),
                 AuthenticationFailedException);
    entra.LastBrowserPage();

    // A reply with another state is turned away and the sign-in goes on waiting for its own.
    FakeEntra forged;
    forged.AnswerWithState("not-the-state");
    auto options = Options();
    options.AuthorityHost = forged.AuthorityHost();
    options.OpenBrowser = [&](const QUrl& url) { forged.Open(url); };
    InteractiveBrowserCredential waiting(options);
    CancellationTokenSource source;
    auto signIn = std::async(std::launch::async, [&waiting, token = source.get_token()] {
        return waiting.AuthenticateAsync({{Management}, std::nullopt}, token);
    });
    while (forged.BrowserOpenings() == 0 && signIn.wait_for(10ms) != std::future_status::ready) {
    }
    EXPECT_TRUE(forged.LastBrowserPage().contains("not the reply"));
    EXPECT_NE(signIn.wait_for(0ms), std::future_status::ready);
    source.request_stop();
    EXPECT_THROW(signIn.get(), OperationCanceledException);
    EXPECT_TRUE(forged.TokenRequests().isEmpty());

    auto strict = Options();
    strict.AdditionallyAllowedTenants.clear();
    strict.TenantId = "home-tenant";
    EXPECT_THROW(InteractiveBrowserCredential(strict).GetTokenAsync({{Management}, QString("elsewhere")}, {}),
                 AuthenticationFailedException);
    EXPECT_THROW(InteractiveBrowserCredential(Options()).GetTokenAsync({{Management}, QString("evil/../x")}, {}),
                 ArgumentException);
    EXPECT_EQ(entra.BrowserOpenings(), 1);
}

TEST_F(InteractiveBrowserCredentialTest, CancellingWhileTheBrowserIsOpenStopsTheSignIn)
{
    auto options = Options();
    options.OpenBrowser = [](const QUrl&) {}; // a user who never comes back
    InteractiveBrowserCredential credential(options);
    CancellationTokenSource source;
    std::thread canceller([&] {
        std::this_thread::sleep_for(150ms);
        source.request_stop();
    });
    EXPECT_THROW(credential.AuthenticateAsync({{Management}, std::nullopt}, source.get_token()), OperationCanceledException);
    canceller.join();
}

TEST(InteractiveBrowserCredential, RefusesAPlainHttpAuthorityThatIsNotLoopback)
{
    InteractiveBrowserCredentialOptions options;
    options.AuthorityHost = "http://login.example.com";
    EXPECT_THROW(InteractiveBrowserCredential{options}, ArgumentException);
}
