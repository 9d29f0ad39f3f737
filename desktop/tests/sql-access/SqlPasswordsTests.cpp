#include "support/secrets/FakeSecretStore.h"
#include "LogCapture.h"

#include "platform/core/Exceptions.h"
#include "sql-access/SqlPasswordRequiredException.h"
#include "sql-access/SqlPasswords.h"

#include <gtest/gtest.h>

using namespace Tessary::Platform::Core;
using Tessary::Sql::SqlPasswordRequiredException;
using Tessary::Sql::SqlPasswords;

namespace {

struct SqlPasswordsTest : ::testing::Test {
    std::shared_ptr<FakeSecretStore> store = std::make_shared<FakeSecretStore>();
    SqlPasswords passwords{store};
};

template <class F>
QString ParamNameOf(F&& call)
{
    try {
        call();
    } catch (const ArgumentException& e) {
        return e.ParamName();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

TEST_F(SqlPasswordsTest, KeyTrimsAndLowerCases)
{
    EXPECT_EQ(SqlPasswords::Key(QStringLiteral("  SQL01\\Prod "), QStringLiteral(" Ana ")), QStringLiteral("sql-login|sql01\\prod|ana"));
    EXPECT_EQ(SqlPasswords::Key(QStringLiteral("\u00c9COLE"), QStringLiteral("x")), QStringLiteral("sql-login|\u00e9cole|x"));
    EXPECT_EQ(ParamNameOf([] { SqlPasswords::Key(QStringLiteral(" "), QStringLiteral("sa")); }), QStringLiteral("Server"));
    EXPECT_EQ(ParamNameOf([] { SqlPasswords::Key(QStringLiteral("srv"), QString()); }), QStringLiteral("UserName"));
    EXPECT_EQ(ParamNameOf([] { SqlPasswords::Key(QString(), QString()); }), QStringLiteral("Server")) << "server is checked first";
}

TEST_F(SqlPasswordsTest, SetKeepsInMemoryAndGetIgnoresCaseAndBlanks)
{
    passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"), false);
    EXPECT_EQ(passwords.Get(QStringLiteral(" SRV "), QStringLiteral("SA")), QStringLiteral("pw"));
    EXPECT_TRUE(store->Values.isEmpty()) << "not remembered, so not stored";

    passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("   "), false);
    EXPECT_EQ(passwords.Get(QStringLiteral("srv"), QStringLiteral("sa")), QStringLiteral("   ")) << "blanks are a password";

    EXPECT_EQ(ParamNameOf([&] { passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QString(), true); }),
              QStringLiteral("Password"));
    EXPECT_EQ(passwords.Get(QStringLiteral("srv"), QStringLiteral("sa")), QStringLiteral("   ")) << "a refused Set changes nothing";
    EXPECT_FALSE(passwords.Get(QStringLiteral("srv"), QStringLiteral("other")));
}

TEST_F(SqlPasswordsTest, RememberedPasswordsReachTheNextRun)
{
    passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"), true);
    EXPECT_EQ(store->Values.value(QStringLiteral("sql-login|srv|sa")), QStringLiteral("pw"));

    SqlPasswords nextRun(store);
    EXPECT_EQ(nextRun.Get(QStringLiteral("SRV"), QStringLiteral("sa")), QStringLiteral("pw"));
    store->Values.clear();
    EXPECT_EQ(nextRun.Get(QStringLiteral("srv"), QStringLiteral("sa")), QStringLiteral("pw")) << "kept in memory after the first read";

    store->Values.insert(QStringLiteral("sql-login|srv|sa"), QStringLiteral("old"));
    nextRun.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("new"), false);
    EXPECT_FALSE(store->Values.contains(QStringLiteral("sql-login|srv|sa"))) << "a Set without remember drops the stored copy";
    EXPECT_EQ(nextRun.Get(QStringLiteral("srv"), QStringLiteral("sa")), QStringLiteral("new"));
}

TEST_F(SqlPasswordsTest, ForgetDropsBothCopies)
{
    EXPECT_FALSE(passwords.Forget(QStringLiteral("srv"), QStringLiteral("nobody")));
    passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"), true);
    EXPECT_TRUE(passwords.Forget(QStringLiteral(" Srv"), QStringLiteral("SA ")));
    EXPECT_FALSE(passwords.Get(QStringLiteral("srv"), QStringLiteral("sa")));
    EXPECT_TRUE(store->Values.isEmpty());

    passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"), false);
    EXPECT_FALSE(passwords.Forget(QStringLiteral("srv"), QStringLiteral("sa"))) << "only in memory: the store held nothing";
    EXPECT_FALSE(passwords.Get(QStringLiteral("srv"), QStringLiteral("sa")));
}

TEST_F(SqlPasswordsTest, UnreachableStoreWhileRemembering)
{
    store->Unwritable = true;
    try {
        passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"), true);
        FAIL() << "no failure";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Tessary keeps the password until it closes, but cannot remember it: the "
                                              "system's secure store cannot be reached. On Linux, install and unlock a "
                                              "keyring such as gnome-keyring."));
        EXPECT_THROW(std::rethrow_exception(e.Inner()), Tessary::Core::SecureStoreUnavailableException);
    }
    EXPECT_EQ(passwords.Get(QStringLiteral("srv"), QStringLiteral("sa")), QStringLiteral("pw"));

    store->Unwritable = false;
    store->SetFailure = [] { throw IOException(QStringLiteral("Disk on fire.")); };
    EXPECT_THROW(passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw2"), true), IOException)
        << "only the store's own failure is translated";
    EXPECT_EQ(passwords.Get(QStringLiteral("srv"), QStringLiteral("sa")), QStringLiteral("pw2"));
}

TEST_F(SqlPasswordsTest, UnreadableStoreRaisesNothing)
{
    store->Values.insert(QStringLiteral("sql-login|srv|sa"), QStringLiteral("stored"));
    store->Unreadable = true;
    EXPECT_FALSE(passwords.Get(QStringLiteral("srv"), QStringLiteral("sa")));
    EXPECT_NO_THROW(passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"), false));
    EXPECT_FALSE(passwords.Forget(QStringLiteral("srv"), QStringLiteral("sa")));
}

TEST(SqlPasswordRequiredException, Messages)
{
    const SqlPasswordRequiredException missing(QStringLiteral("S"), QStringLiteral("L"), false);
    EXPECT_EQ(missing.Message(), QStringLiteral("Enter the password for L on S."));
    EXPECT_FALSE(missing.Refused());
    EXPECT_FALSE(missing.Inner());
    const auto inner = std::make_exception_ptr(InvalidOperationException(QStringLiteral("x")));
    const SqlPasswordRequiredException refused(QStringLiteral("S"), QStringLiteral("L"), true, inner);
    EXPECT_EQ(refused.Message(), QStringLiteral("SQL Server refused the password for L on S. Enter it again."));
    EXPECT_EQ(QString::fromUtf8(refused.what()), refused.Message());
    EXPECT_TRUE(refused.Refused());
    EXPECT_EQ(refused.Server(), QStringLiteral("S"));
    EXPECT_EQ(refused.Login(), QStringLiteral("L"));
    EXPECT_EQ(refused.Inner(), inner);
}

TEST_F(SqlPasswordsTest, AStoredCopyThatCannotBeRemovedIsLogged)
{
    LogCapture log;
    ASSERT_TRUE(log.IsOn());
    store->Values.insert(QStringLiteral("sql-login|srv|sa"), QStringLiteral("old"));
    store->Unwritable = true;
    passwords.Set(QStringLiteral(" srv "), QStringLiteral("sa"), QStringLiteral("new"), false);
    EXPECT_EQ(passwords.Get(QStringLiteral("srv"), QStringLiteral("sa")), QStringLiteral("new"));
    const QStringList lines = log.Lines(QStringLiteral("Sql"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("Could not remove the remembered password for sa on srv from the secure store; it is still there."));
    EXPECT_FALSE(lines[0].contains(QLatin1String("old")));

    store->Unwritable = false;
    passwords.Set(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("new"), false);
    passwords.Set(QStringLiteral("srv"), QStringLiteral("nobody"), QStringLiteral("pw"), false);
    EXPECT_EQ(log.Lines(QStringLiteral("Sql")).size(), 1) << "a removal that worked, or had nothing to remove, is quiet";
}
