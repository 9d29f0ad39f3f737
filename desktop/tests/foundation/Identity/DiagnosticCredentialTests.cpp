#include "foundation/Identity/DiagnosticCredential.h"

#include "foundation/Identity/LogCapture.h"
#include "platform/core/Exceptions.h"
#include "platform/identity/AzureCliCredential.h"
#include "platform/identity/IdentityExceptions.h"
#include "support/common/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <functional>

using namespace Tessary::Core::Identity;
using namespace Tessary::Platform::Core;
using namespace Tessary::Platform::Identity;
using namespace Tessary::Tests;

namespace {

class FunctionCredential : public TokenCredential {
public:
    explicit FunctionCredential(std::function<AccessToken(const TokenRequestContext&)> answer) : m_answer(std::move(answer)) {}
    AccessToken GetTokenAsync(const TokenRequestContext& context, CancellationToken) override { return m_answer(context); }

private:
    std::function<AccessToken(const TokenRequestContext&)> m_answer;
};

const QDateTime Expiry(QDate(2030, 5, 6), QTime(7, 8, 9), Qt::OffsetFromUTC, 2 * 3600);

} // namespace

TEST(DiagnosticCredential, LogsEachTokenWithItsRequestAndExpiryButNeverTheToken)
{
    LogCapture log;
    DiagnosticCredential credential(
        std::make_shared<FunctionCredential>([](const TokenRequestContext&) { return AccessToken{"eyJ0eXAi.secret.sig", Expiry}; }),
        "az login");

    const AccessToken token = credential.GetTokenAsync({{"https://a/.default", "https://b/.default"}, std::nullopt}, {});
    credential.GetTokenAsync({{"https://database.windows.net/.default"}, QString("t-1")}, {});
    credential.GetTokenAsync({{"https://database.windows.net/.default"}, QString(" ")}, {});

    EXPECT_EQ(token.Token, "eyJ0eXAi.secret.sig");
    const QStringList lines = log.Messages("Token");
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression first(
        "^Got a token for https://a/\\.default https://b/\\.default in the home tenant with az login in \\d+ ms, good until 05:08:09 UTC$");
    EXPECT_TRUE(first.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Got a token for https://database.windows.net/.default in tenant t-1 with az login in "))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(" in the home tenant with ")) << lines[2].toStdString();
    EXPECT_FALSE(log.All().contains("secret"));
}

TEST(DiagnosticCredential, FailuresAreLoggedAndPassedOnUnchangedCancellationSilently)
{
    LogCapture log;
    DiagnosticCredential failing(std::make_shared<FunctionCredential>([](const TokenRequestContext&) -> AccessToken {
                                     throw CredentialUnavailableException("The Azure CLI is not signed in. Run az login, then try again.");
                                 }),
                                 "az login");
    EXPECT_THROW(failing.GetTokenAsync({{"https://x/.default"}, std::nullopt}, {}), CredentialUnavailableException);

    DiagnosticCredential cancelled(std::make_shared<FunctionCredential>([](const TokenRequestContext&) -> AccessToken {
                                       throw OperationCanceledException();
                                   }),
                                   "the browser sign-in");
    EXPECT_THROW(cancelled.GetTokenAsync({{"https://x/.default"}, std::nullopt}, {}), OperationCanceledException);

    const QStringList lines = log.Messages("Token");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("A token for https://x/.default in the home tenant with az login failed: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("The Azure CLI is not signed in.")) << lines[0].toStdString();
}

TEST(DiagnosticCredential, AFailureAfterTheCallersCancellationWritesNoLine)
{
    LogCapture log;
    CancellationTokenSource source;
    DiagnosticCredential credential(std::make_shared<FunctionCredential>([&](const TokenRequestContext&) -> AccessToken {
                                        source.request_stop();
                                        throw HttpRequestException("The connection was reset.");
                                    }),
                                    "the browser sign-in");
    EXPECT_THROW(credential.GetTokenAsync({{"https://x/.default"}, std::nullopt}, source.get_token()), HttpRequestException);
    EXPECT_TRUE(log.Messages("Token").isEmpty());
}

TEST(DiagnosticCredential, TheAzureCliReasonForAFailureSurvivesTheLogsScrubber)
{
    LogCapture log;
    TemporaryFolder tools;
    const QString az = tools.Write("az", "#!/bin/sh\necho 'AADSTS50076: multi-factor authentication needed.' >&2\nexit 1\n");
    QFile::setPermissions(az, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ScopedEnvironment path("PATH", tools.Path().toUtf8() + ":/usr/bin:/bin");
    DiagnosticCredential credential(std::make_shared<AzureCliCredential>(), "az login");
    EXPECT_THROW(credential.GetTokenAsync({{"https://x/.default"}, std::nullopt}, {}), AuthenticationFailedException);
    const QStringList lines = log.Messages("Token");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("AADSTS50076: multi-factor authentication needed.")) << lines[0].toStdString();
}
