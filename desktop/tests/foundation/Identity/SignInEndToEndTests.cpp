#include "foundation/Identity/SignInService.h"

#include "foundation/Identity/LogCapture.h"
#include "platform/secrets/MemorySecretStorage.h"
#include "support/http/FakeEntra.h"

#include <gtest/gtest.h>

using namespace Tessary::Core::Identity;
using namespace Tessary::Platform::Identity;
using namespace Tessary::Platform::Secrets;
using namespace Tessary::Test::Http;
using namespace Tessary::Tests;

namespace {

// The real browser credential, sent to the loopback Entra with an in-memory protected store.
class LoopbackFactory : public SignInCredentialFactory {
public:
    explicit LoopbackFactory(FakeEntra& entra) : m_entra(entra) {}
    std::shared_ptr<AuthenticatingCredential> CreateBrowserCredential(InteractiveBrowserCredentialOptions options) override
    {
        options.AuthorityHost = m_entra.AuthorityHost();
        options.ClientId = m_entra.ClientId();
        options.OpenBrowser = [this](const QUrl& url) { m_entra.Open(url); };
        options.TokenCachePersistenceOptions->OpenStorage = [this](const QString& name) {
            Names.append(name);
            return Storage;
        };
        return SignInCredentialFactory::CreateBrowserCredential(std::move(options));
    }
    std::shared_ptr<MemorySecretStorage> Storage = std::make_shared<MemorySecretStorage>();
    QStringList Names;

private:
    FakeEntra& m_entra;
};

} // namespace

TEST(SignInEndToEnd, SignInThenSilentTokensFromTheRememberedAccount)
{
    LogCapture log;
    TemporaryFolder folder;
    FakeEntra entra;
    auto factory = std::make_shared<LoopbackFactory>(entra);
    SignInService service(folder.File("account.json"), false, factory);

    const SignInAccount account = service.SignInAsync({});
    EXPECT_EQ(account.UserName, entra.Username());
    EXPECT_EQ(account.TenantId, entra.HomeTenant());
    entra.LastBrowserPage();

    const auto credential = service.GetCredentialAsync(SignInMode::Browser, {});
    const AccessToken token = credential->GetTokenAsync({{"https://database.windows.net//.default"}, std::nullopt}, {});
    EXPECT_FALSE(token.Token.isEmpty());
    EXPECT_EQ(entra.BrowserOpenings(), 1);
    EXPECT_EQ(factory->Names, (QStringList{"tessary", "tessary"}));

    EXPECT_EQ(log.Messages("SignIn"),
              (QStringList{"Opening the browser to sign in.", "Signed in, in tenant " + entra.HomeTenant() + "."}));
    ASSERT_EQ(log.Messages("Token").size(), 1);
    EXPECT_TRUE(log.Messages("Token").first().startsWith(
        "Got a token for https://database.windows.net//.default in the home tenant with the browser sign-in in "));
    // Neither tokens nor codes reach the log or the record.
    EXPECT_FALSE(log.All().contains(token.Token));
    EXPECT_FALSE(log.All().contains("rt-"));
    EXPECT_FALSE(log.All().contains("code-"));
    EXPECT_FALSE(folder.Read("account.json").contains("rt-"));
}
