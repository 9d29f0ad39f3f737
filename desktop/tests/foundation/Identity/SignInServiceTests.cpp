#include "foundation/Identity/SignInService.h"

#include "foundation/Identity/LogCapture.h"
#include "foundation/Identity/SignInRequiredException.h"
#include "foundation/Secrets/SecureStoreUnavailableException.h"
#include "platform/core/Exceptions.h"
#include "platform/identity/IdentityExceptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

#include <sys/stat.h>

using namespace Tessary::Core;
using namespace Tessary::Core::Identity;
using namespace Tessary::Platform::Core;
using namespace Tessary::Platform::Identity;
using namespace Tessary::Tests;

namespace {

// A browser credential whose sign-in the test scripts.
class ScriptedBrowserCredential : public AuthenticatingCredential {
public:
    std::function<AuthenticationRecord()> OnAuthenticate;
    int Authentications = 0;

    AccessToken GetTokenAsync(const TokenRequestContext&, CancellationToken) override
    {
        return {QStringLiteral("secret-token"), QDateTime::currentDateTimeUtc().addSecs(3600)};
    }
    AuthenticationRecord AuthenticateAsync(const TokenRequestContext& context, CancellationToken) override
    {
        ++Authentications;
        Contexts.append(context);
        return OnAuthenticate();
    }
    QList<TokenRequestContext> Contexts;
};

class RecordingFactory : public SignInCredentialFactory {
public:
    std::shared_ptr<AuthenticatingCredential> CreateBrowserCredential(InteractiveBrowserCredentialOptions options) override
    {
        BrowserOptions.append(options);
        return Browser;
    }
    std::shared_ptr<TokenCredential> CreateAzureCliCredential(AzureCliCredentialOptions options) override
    {
        CliOptions.append(options);
        return SignInCredentialFactory::CreateAzureCliCredential(options);
    }

    std::shared_ptr<ScriptedBrowserCredential> Browser = std::make_shared<ScriptedBrowserCredential>();
    QList<InteractiveBrowserCredentialOptions> BrowserOptions;
    QList<AzureCliCredentialOptions> CliOptions;
};

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// The usual umask, whatever the test runner's is.
class UsualUmask {
public:
    UsualUmask() : m_old(::umask(022)) {}
    ~UsualUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

AuthenticationRecord Record(const QString& tenant)
{
    return {QStringLiteral("ada@contoso.example"), QStringLiteral("login.microsoftonline.com"), QStringLiteral("oid.tid"),
            tenant, QStringLiteral("client")};
}

class SignInServiceTest : public ::testing::Test {
protected:
    SignInService Service(bool allowPrompt) { return SignInService(recordPath, allowPrompt, factory); }
    void PlantRecord(const AuthenticationRecord& record) { folder.Write("state/account.json", record.Serialize()); }

    LogCapture log;
    TemporaryFolder folder;
    QString recordPath = folder.File("state/account.json");
    std::shared_ptr<RecordingFactory> factory = std::make_shared<RecordingFactory>();
};

} // namespace

TEST_F(SignInServiceTest, BrowserWithoutRecordAndWithoutPromptsNeedsSignInAndOpensNothing)
{
    try {
        Service(false).GetCredentialAsync(SignInMode::Browser, {});
        FAIL() << "no failure";
    } catch (const SignInRequiredException& failure) {
        EXPECT_EQ(failure.Message(), "Sign in to Tessary first.");
        EXPECT_FALSE(failure.Inner());
    }
    EXPECT_EQ(log.Messages("SignIn"), QStringList{"No remembered browser sign-in, so sign in is needed."});
    EXPECT_TRUE(factory->BrowserOptions.isEmpty());
    EXPECT_EQ(factory->Browser->Authentications, 0);
}

TEST_F(SignInServiceTest, BrowserWithRecordGivesACredentialOverItWithoutSigningIn)
{
    PlantRecord(Record("tid"));
    const auto credential = Service(false).GetCredentialAsync(SignInMode::Browser, {});

    EXPECT_EQ(credential->Description(), "the browser sign-in");
    EXPECT_EQ(credential->Inner(), factory->Browser);
    EXPECT_EQ(factory->Browser->Authentications, 0);
    ASSERT_EQ(factory->BrowserOptions.size(), 1);
    const InteractiveBrowserCredentialOptions& options = factory->BrowserOptions.first();
    EXPECT_EQ(options.AuthenticationRecord, Record("tid"));
    EXPECT_TRUE(options.DisableAutomaticAuthentication);
    ASSERT_TRUE(options.TokenCachePersistenceOptions.has_value());
    EXPECT_EQ(options.TokenCachePersistenceOptions->Name, "tessary");
    EXPECT_EQ(options.AdditionallyAllowedTenants, QStringList{"*"});
    EXPECT_TRUE(log.Messages("SignIn").isEmpty());
}

TEST_F(SignInServiceTest, BrowserWithoutRecordButWithPromptsSignsInAndSavesTheRecord)
{
    factory->Browser->OnAuthenticate = [] { return Record("tid"); };
    const auto credential = Service(true).GetCredentialAsync(SignInMode::Browser, {});
    EXPECT_EQ(factory->Browser->Authentications, 1);
    EXPECT_FALSE(factory->BrowserOptions.first().DisableAutomaticAuthentication);
    EXPECT_EQ(AuthenticationRecord::Deserialize(folder.Read("state/account.json")), Record("tid"));
}

TEST_F(SignInServiceTest, AzureCliModeNeverReadsTheRecord)
{
    // A folder where the record should be would fail any read.
    QDir().mkpath(recordPath);
    const auto credential = Service(false).GetCredentialAsync(SignInMode::AzureCli, {});
    EXPECT_EQ(credential->Description(), "az login");
    ASSERT_EQ(factory->CliOptions.size(), 1);
    EXPECT_EQ(factory->CliOptions.first().ProcessTimeout, std::chrono::seconds(60));
    EXPECT_TRUE(factory->BrowserOptions.isEmpty());
    EXPECT_THROW(Service(false).GetCredentialAsync(SignInMode::Browser, {}), IOException);
}

TEST_F(SignInServiceTest, SignInLogsTheTenantAndRemembersTheAccount)
{
    const struct {
        QString tenant;
        QString line;
    } cases[] = {{"", "Signed in, in the home tenant."},
                 {"  ", "Signed in, in the home tenant."},
                 {"72f988bf-86f1-41af-91ab-2d7cd011db47", "Signed in, in tenant 72f988bf-86f1-41af-91ab-2d7cd011db47."}};
    SignInService service = Service(false);
    QStringList expected;
    for (const auto& c : cases) {
        factory->Browser->OnAuthenticate = [&] { return Record(c.tenant); };
        const SignInAccount account = service.SignInAsync({});
        EXPECT_EQ(account.UserName, QString("ada@contoso.example"));
        EXPECT_EQ(account.TenantId, c.tenant);
        EXPECT_EQ(service.GetAccountAsync({}), account);
        expected << "Opening the browser to sign in." << c.line;
    }
    EXPECT_EQ(log.Messages("SignIn"), expected);
    EXPECT_EQ(factory->Browser->Contexts.first().Scopes, QStringList{"https://management.azure.com/.default"});
    EXPECT_FALSE(factory->Browser->Contexts.first().TenantId.has_value());
    // Three saves in a row leave one record and no temporary file.
    EXPECT_EQ(folder.Entries("state"), QStringList{"account.json"});
}

TEST_F(SignInServiceTest, AccountPrintsItsFields)
{
    EXPECT_EQ((SignInAccount{QString("ada"), QString("t1")}).ToString(), "SignInAccount { UserName = ada, TenantId = t1 }");
    EXPECT_EQ((SignInAccount{std::nullopt, std::nullopt}).ToString(), "SignInAccount { UserName = , TenantId =  }");
}

TEST_F(SignInServiceTest, ARecordThatIsNotJsonCountsAsSignedOutAndStays)
{
    folder.Write("state/account.json", "{ not json");
    EXPECT_EQ(Service(false).GetAccountAsync({}), std::nullopt);
    EXPECT_THROW(Service(false).GetCredentialAsync(SignInMode::Browser, {}), SignInRequiredException);
    EXPECT_EQ(folder.Read("state/account.json"), "{ not json");
}

TEST_F(SignInServiceTest, SignOutDeletesTheRecordOnly)
{
    SignInService service = Service(false);
    EXPECT_FALSE(service.SignOut());
    PlantRecord(Record("tid"));
    EXPECT_TRUE(service.SignOut());
    EXPECT_EQ(service.GetAccountAsync({}), std::nullopt);
    EXPECT_FALSE(service.SignOut());
}

TEST_F(SignInServiceTest, CachePersistenceFailureBecomesSecureStoreUnavailable)
{
    factory->Browser->OnAuthenticate = []() -> AuthenticationRecord {
        throw AuthenticationFailedException(
            "The browser sign-in failed.",
            std::make_exception_ptr(InvalidOperationException(
                "Saving failed.", std::make_exception_ptr(TokenCachePersistenceException("Keyring locked.")))));
    };
    try {
        Service(false).SignInAsync({});
        FAIL() << "no failure";
    } catch (const SecureStoreUnavailableException& failure) {
        EXPECT_EQ(failure.Message(), SecureStoreUnavailableException::FixedMessage());
        EXPECT_THROW(std::rethrow_exception(failure.Inner()), AuthenticationFailedException);
    }
    EXPECT_FALSE(QFile::exists(recordPath));

    // Other failures, cancellation among them, pass unchanged.
    factory->Browser->OnAuthenticate = []() -> AuthenticationRecord { throw AuthenticationFailedException("No."); };
    EXPECT_THROW(Service(false).SignInAsync({}), AuthenticationFailedException);
    factory->Browser->OnAuthenticate = []() -> AuthenticationRecord { throw OperationCanceledException(); };
    EXPECT_THROW(Service(true).GetCredentialAsync(SignInMode::Browser, {}), OperationCanceledException);
    EXPECT_FALSE(QFile::exists(recordPath));
}

TEST_F(SignInServiceTest, AFailedSaveLeavesNoTemporaryFile)
{
    // A file where the record's folder must be.
    folder.Write("state", "not a folder");
    factory->Browser->OnAuthenticate = [] { return Record("tid"); };
    EXPECT_THROW(Service(false).SignInAsync({}), IOException);
    EXPECT_EQ(folder.Entries(), QStringList{"state"});
}

TEST_F(SignInServiceTest, AFailedMoveOverTheRecordDeletesTheTemporaryFile)
{
    // A folder in the record's place cannot be replaced by a file.
    QDir().mkpath(recordPath);
    folder.Write("state/account.json/keep", "x");
    factory->Browser->OnAuthenticate = [] { return Record("tid"); };
    EXPECT_THROW(Service(false).SignInAsync({}), IOException);
    EXPECT_EQ(folder.Entries("state"), QStringList{"account.json"});
    EXPECT_EQ(folder.Read("state/account.json/keep"), "x");
    EXPECT_EQ(log.Messages("SignIn"), QStringList{"Opening the browser to sign in."});
}

TEST_F(SignInServiceTest, TheRecordAndItsFolderAreTheOwnersAlone)
{
    UsualUmask umask;
    factory->Browser->OnAuthenticate = [] { return Record("tid"); };
    // Made by the save, and then already there with the bits of a careless earlier write.
    Service(false).SignInAsync({});
    EXPECT_EQ(ModeOf(folder.File("state")), 0700u);
    EXPECT_EQ(ModeOf(recordPath), 0600u);

    ASSERT_EQ(::chmod(QFile::encodeName(folder.File("state")).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(recordPath).constData(), 0644), 0);
    Service(false).SignInAsync({});
    EXPECT_EQ(ModeOf(folder.File("state")), 0700u);
    EXPECT_EQ(ModeOf(recordPath), 0600u);
    EXPECT_EQ(folder.Entries("state"), QStringList{"account.json"});
    EXPECT_EQ(AuthenticationRecord::Deserialize(folder.Read("state/account.json")), Record("tid"));
}
