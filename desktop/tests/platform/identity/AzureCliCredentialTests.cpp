#include "platform/identity/AzureCliCredential.h"

#include "platform/core/Exceptions.h"
#include "platform/identity/IdentityExceptions.h"
#include "platform/identity/SystemBrowser.h"
#include "support/common/ScopedEnvironment.h"
#include "support/common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <thread>

using namespace Tessary::Platform::Core;
using namespace Tessary::Platform::Identity;
using namespace Tessary::Tests;
using namespace std::chrono_literals;

namespace {

// A folder holding one fake program, first on PATH: it writes each argument on its own line to
// "args.txt" and then does what the script body says.
class FakeProgram {
public:
    FakeProgram(const QString& name, const QByteArray& body)
        : m_path(m_folder.Write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                          m_folder.File("args.txt").toUtf8() + "\"\n" + body + "\n")),
          m_env("PATH", m_folder.Path().toUtf8() + ":/usr/bin:/bin")
    {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList Arguments() const
    {
        QStringList lines = QString::fromUtf8(m_folder.Read("args.txt")).split(u'\n');
        lines.removeLast();
        return lines;
    }
    bool Ran() const { return QFile::exists(m_folder.File("args.txt")); }

private:
    TemporaryFolder m_folder;
    QString m_path;
    ScopedEnvironment m_env;
};

const QString Sql = QStringLiteral("https://database.windows.net/.default");

} // namespace

TEST(AzureCliCredential, RunsAzWithAnArgumentVectorAndParsesTheToken)
{
    FakeProgram az("az", "echo '{\"accessToken\":\"tok-1\",\"expiresOn\":\"2030-01-02 03:04:05.000000\",\"expires_on\":1893553445,"
                         "\"tokenType\":\"Bearer\"}'");
    AzureCliCredential credential;
    const AccessToken token = credential.GetTokenAsync({{Sql}, QString("contoso.onmicrosoft.com")}, {});
    EXPECT_EQ(token.Token, "tok-1");
    EXPECT_EQ(token.ExpiresOn, QDateTime::fromSecsSinceEpoch(1893553445, Qt::UTC));
    EXPECT_EQ(az.Arguments(), (QStringList{"account", "get-access-token", "--output", "json", "--resource",
                                            "https://database.windows.net", "--tenant", "contoso.onmicrosoft.com"}));

    credential.GetTokenAsync({{Sql}, std::nullopt}, {});
    EXPECT_EQ(az.Arguments(), (QStringList{"account", "get-access-token", "--output", "json", "--resource",
                                            "https://database.windows.net"}));
}

TEST(AzureCliCredential, OlderToolsGiveLocalExpiryText)
{
    const AccessToken token = AzureCliCredential::ParseOutput("{\"accessToken\":\"t\",\"expiresOn\":\"2030-01-02 03:04:05.123456\"}");
    EXPECT_EQ(token.ExpiresOn, QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::LocalTime).toUTC());
    EXPECT_THROW(AzureCliCredential::ParseOutput("{\"expiresOn\":\"2030-01-02 03:04:05\"}"), AuthenticationFailedException);
    EXPECT_THROW(AzureCliCredential::ParseOutput("not json"), AuthenticationFailedException);
}

TEST(AzureCliCredential, MissingOrSignedOutToolIsUnavailable)
{
    {
        TemporaryFolder empty;
        ScopedEnvironment path("PATH", empty.Path().toUtf8());
        EXPECT_THROW(AzureCliCredential().GetTokenAsync({{Sql}, std::nullopt}, {}), CredentialUnavailableException);
    }
    FakeProgram az("az", "echo \"ERROR: Please run 'az login' to setup account.\" >&2\nexit 1");
    EXPECT_THROW(AzureCliCredential().GetTokenAsync({{Sql}, std::nullopt}, {}), CredentialUnavailableException);
}

TEST(AzureCliCredential, OtherToolFailuresAreAuthenticationFailures)
{
    FakeProgram az("az", "echo 'AADSTS50076: multi-factor authentication needed.' >&2\nexit 1");
    try {
        AzureCliCredential().GetTokenAsync({{Sql}, std::nullopt}, {});
        FAIL() << "no failure";
    } catch (const CredentialUnavailableException&) {
        FAIL() << "not an unavailable credential";
    } catch (const AuthenticationFailedException& failure) {
        EXPECT_TRUE(failure.Message().contains("AADSTS50076")) << failure.Message().toStdString();
    }
}

TEST(AzureCliCredential, HangingToolIsKilledAtTheTimeOutOrOnCancellation)
{
    FakeProgram az("az", "exec sleep 30");
    const auto start = std::chrono::steady_clock::now();
    try {
        AzureCliCredential({.ProcessTimeout = 300ms}).GetTokenAsync({{Sql}, std::nullopt}, {});
        FAIL() << "no failure";
    } catch (const AuthenticationFailedException& failure) {
        ASSERT_TRUE(failure.Inner());
        EXPECT_THROW(std::rethrow_exception(failure.Inner()), TimeoutException);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    CancellationTokenSource source;
    std::thread canceller([&] {
        std::this_thread::sleep_for(150ms);
        source.request_stop();
    });
    EXPECT_THROW(AzureCliCredential().GetTokenAsync({{Sql}, std::nullopt}, source.get_token()), OperationCanceledException);
    canceller.join();
}

TEST(AzureCliCredential, UnsafeTenantsAndScopesNeverReachTheCommandLine)
{
    FakeProgram az("az", "echo '{\"accessToken\":\"t\",\"expires_on\":1893553445}'");
    AzureCliCredential credential;
    EXPECT_THROW(credential.GetTokenAsync({{Sql}, QString("t --subscription x")}, {}), ArgumentException);
    EXPECT_THROW(credential.GetTokenAsync({{Sql}, QString("t;touch /tmp/x")}, {}), ArgumentException);
    EXPECT_THROW(credential.GetTokenAsync({{"https://x/.default --debug"}, std::nullopt}, {}), ArgumentException);
    EXPECT_THROW(credential.GetTokenAsync({{Sql, Sql}, std::nullopt}, {}), ArgumentException);
    EXPECT_FALSE(az.Ran());
}

TEST(SystemBrowser, OpensTheAddressAsOneArgumentOfTheOpener)
{
    FakeProgram opener(SystemBrowser::OpenerCommand().first(), "exit 0");
    const QUrl address("http://127.0.0.1:1/oauth2/v2.0/authorize?a=1&b=x%20y;$(id)");
    SystemBrowser::Open(address);
    // The opener runs detached: wait for it to have written its arguments.
    const QStringList expected{address.toString(QUrl::FullyEncoded)};
    for (int i = 0; i < 250 && !(opener.Ran() && opener.Arguments() == expected); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(opener.Arguments(), expected);
}

TEST(AzureCliCredential, OutputPastOneMegabyteIsRefusedAndTheToolStopped)
{
    const struct {
        const char* name;
        QByteArray body;
    } floods[] = {
        {"standard output without end", "exec yes '{\"accessToken\":\"t\",\"expires_on\":1893553445}'"},
        {"standard error without end", "exec yes 'warning: something' >&2"},
        {"a long answer that ends", "head -c 1100000 /dev/zero | tr '\\0' ' '\necho '{\"accessToken\":\"t\",\"expires_on\":1893553445}'"},
    };
    for (const auto& flood : floods) {
        FakeProgram az("az", flood.body);
        const auto start = std::chrono::steady_clock::now();
        try {
            AzureCliCredential({.ProcessTimeout = 20s}).GetTokenAsync({{Sql}, std::nullopt}, {});
            ADD_FAILURE() << flood.name << ": no failure";
        } catch (const AuthenticationFailedException& failure) {
            EXPECT_EQ(failure.Message(),
                      "The Azure CLI wrote more than 1 MB, which is no token answer, so Tessary stopped reading it.")
                << flood.name;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << flood.name << ": stopped, not timed out";
    }

    // Just under the limit is still read.
    FakeProgram az("az", "head -c 1000000 /dev/zero | tr '\\0' ' '\necho '{\"accessToken\":\"t\",\"expires_on\":1893553445}'");
    EXPECT_EQ(AzureCliCredential().GetTokenAsync({{Sql}, std::nullopt}, {}).Token, "t");
}
