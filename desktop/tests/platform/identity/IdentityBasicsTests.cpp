#include "platform/core/Exceptions.h"
#include "platform/identity/AuthenticationRecord.h"
#include "platform/identity/IdentityExceptions.h"
#include "platform/identity/IdentityValidation.h"
#include "platform/identity/Pkce.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace Tessary::Platform::Core;
using namespace Tessary::Platform::Identity;

TEST(Pkce, ChallengeIsS256OfTheVerifier)
{
    // RFC 7636, appendix B.
    EXPECT_EQ(Pkce::ChallengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const Pkce a = Pkce::Generate();
    const Pkce b = Pkce::Generate();
    const QRegularExpression base64Url(QStringLiteral("^[A-Za-z0-9_-]+$"));
    EXPECT_EQ(a.Verifier.size(), 43);
    EXPECT_TRUE(base64Url.match(QString::fromLatin1(a.Verifier)).hasMatch());
    EXPECT_EQ(a.Challenge, Pkce::ChallengeFor(a.Verifier));
    EXPECT_GE(a.State.size(), 22);
    EXPECT_NE(a.Verifier, b.Verifier);
    EXPECT_NE(a.State, b.State);
}

TEST(AuthenticationRecord, RoundTripsThroughJson)
{
    const AuthenticationRecord record{"ada@contoso.example", "login.microsoftonline.com", "oid.tid", "tid",
                                      "client"};
    const QByteArray json = record.Serialize();
    EXPECT_EQ(json, "{\"username\":\"ada@contoso.example\",\"authority\":\"login.microsoftonline.com\","
                    "\"homeAccountId\":\"oid.tid\",\"tenantId\":\"tid\",\"clientId\":\"client\",\"version\":\"1.0\"}");
    EXPECT_EQ(AuthenticationRecord::Deserialize(json), record);
    EXPECT_EQ(AuthenticationRecord::Deserialize("{\"username\":\"u\"}").TenantId, "");
    for (const QByteArray& bad : {QByteArray("not json"), QByteArray("[1]"), QByteArray("")})
        EXPECT_THROW(AuthenticationRecord::Deserialize(bad), JsonException) << bad.toStdString();
}

TEST(IdentityValidation, TenantsAreLettersDigitsDotsAndDashes)
{
    for (const char* good : {"contoso.onmicrosoft.com", "72f988bf-86f1-41af-91ab-2d7cd011db47", "organizations"})
        EXPECT_NO_THROW(IdentityValidation::ValidateTenantId(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "a/b", "../x", "t?x=1", "t x", "t;rm", "t%2F", "t#x", "t\n"})
        EXPECT_THROW(IdentityValidation::ValidateTenantId(QString::fromLatin1(bad)), ArgumentException) << bad;
    EXPECT_THROW(IdentityValidation::ValidateTenantId(QStringLiteral("tenänt")), ArgumentException);
}

TEST(IdentityValidation, ScopesUseOnlyTheAllowedCharacters)
{
    EXPECT_NO_THROW(IdentityValidation::ValidateScopes({"https://management.azure.com/.default"}));
    EXPECT_NO_THROW(IdentityValidation::ValidateScopes({"https://database.windows.net//.default", "user_impersonation"}));
    EXPECT_THROW(IdentityValidation::ValidateScopes({}), ArgumentException);
    for (const char* bad : {"", "https://x/.default extra", "https://x/?a=b", "x&prompt=none", "x\"", "x'", "x;y", "x|y",
                            "$(x)", "x\ny"})
        EXPECT_THROW(IdentityValidation::ValidateScopes({QString::fromLatin1(bad)}), ArgumentException) << bad;
}

TEST(IdentityValidation, RequestedTenantMustBeAllowed)
{
    using IdentityValidation::ResolveTenant;
    EXPECT_EQ(ResolveTenant(std::nullopt, "home", {}), QString("home"));
    EXPECT_EQ(ResolveTenant(QString("  "), "home", {}), QString("home"));
    EXPECT_EQ(ResolveTenant(QString("HOME"), "home", {}), QString("HOME"));
    EXPECT_EQ(ResolveTenant(QString("other"), "", {}), QString("other"));
    EXPECT_EQ(ResolveTenant(std::nullopt, "", {}), std::nullopt);
    EXPECT_EQ(ResolveTenant(QString("other"), "home", {"*"}), QString("other"));
    EXPECT_EQ(ResolveTenant(QString("other"), "home", {"Other"}), QString("other"));
    EXPECT_THROW(ResolveTenant(QString("other"), "home", {"third"}), AuthenticationFailedException);
    EXPECT_THROW(ResolveTenant(QString("a/b"), "", {"*"}), ArgumentException);
}
