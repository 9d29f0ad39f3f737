#include "Tessary.Rowsmith.Desktop/Services/ServicesFixture.h"

#include "engine/RowsmithService.h"
#include "foundation/Identity/SignInRequiredException.h"

#include <future>

namespace Tessary::Tests::Workspace {
namespace {

using Rowsmith::Desktop::Services::SqlPasswordAnswer;

SqlTarget Login(const char* server, const char* user)
{
    return SqlTarget{S(server), S("db"), SqlSignIn::SqlLogin, false, S(user)};
}

SqlTarget Other(SqlSignIn signIn) { return SqlTarget{S("srv"), S("db"), signIn, false, std::nullopt}; }

class EnsurePasswordsTest : public ServicesFixture {};

TEST_F(EnsurePasswordsTest, AsksOncePerServerAndLoginUntilOneIsDeclined)
{
    struct Case {
        const char* name;
        QList<SqlTarget> targets;
        std::optional<QString> reason;
        QList<std::optional<SqlPasswordAnswer>> answers;
        bool remembered = false; // sa on srv is in the secret store from an earlier run
        bool expected = true;
        QStringList asked;
    };
    const SqlPasswordAnswer pw{S("pw"), false};
    const Case cases[] = {
        {"no SQL logins", {Other(SqlSignIn::Windows), Other(SqlSignIn::Entra)}, {}, {}, false, true, {}},
        {"blank user not asked", {Login("srv", "  "), SqlTarget{S("srv"), S("db"), SqlSignIn::SqlLogin, false, std::nullopt}},
         {}, {}, false, true, {}},
        {"case and blanks make one login", {Login(" SRV ", "SA"), Login("srv", " sa")}, {}, {pw}, false, true,
         {S("AskPassword SRV|SA|-")}},
        {"first prompt cancelled", {Login("one", "sa"), Login("two", "sa")}, {}, {std::nullopt, pw}, false, false,
         {S("AskPassword one|sa|-")}},
        {"remembered from an earlier run", {Login("srv", "sa")}, {}, {}, true, true, {}},
        {"the reason goes with every prompt", {Login("one", "sa"), Login("two", "bo")}, S("Refused."), {pw, pw}, false, true,
         {S("AskPassword one|sa|Refused."), S("AskPassword two|bo|Refused.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows.Calls.clear();
        secrets->Values.clear();
        for (const SqlTarget& t : c.targets)
            if (t.UserName && !t.UserName->trimmed().isEmpty())
                passwords.Forget(t.Server, *t.UserName);
        if (c.remembered)
            secrets->Values.insert(Sql::SqlPasswords::Key(S("srv"), S("sa")), S("stored"));
        windows.Passwords = c.answers;
        EXPECT_EQ(Await(services.EnsurePasswordsAsync(c.targets, c.reason)), c.expected);
        EXPECT_EQ(windows.Calls, c.asked);
    }
}

TEST_F(EnsurePasswordsTest, ARememberedPasswordTheStoreCannotTakeStillCountsForThisRun)
{
    secrets->Unwritable = true;
    windows.Passwords = {SqlPasswordAnswer{S("secret"), true}};
    EXPECT_TRUE(Await(services.EnsurePasswordsAsync({Login("srv", "sa")}, std::nullopt)));
    EXPECT_EQ(passwords.Get(S("srv"), S("sa")), S("secret"));
    EXPECT_TRUE(secrets->Values.isEmpty());

    const std::optional<QString> note = services.RememberPassword(S("srv"), S("sa"), S("secret"), true);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->startsWith(S("Tessary keeps the password until it closes, but cannot remember it")));
    secrets->Unwritable = false;
    EXPECT_EQ(services.RememberPassword(S("srv"), S("sa"), S("secret"), true), std::nullopt);
    EXPECT_EQ(secrets->Values.value(Sql::SqlPasswords::Key(S("srv"), S("sa"))), S("secret"));
}

class SqlServiceTest : public ServicesFixture {
protected:
    // As the view models call it: on a background thread.
    template <class F>
    auto OnWorker(F work) { return std::async(std::launch::async, std::move(work)).get(); }
};

TEST_F(SqlServiceTest, TheAccountIsAskedOnlyWhenASideSignsInWithEntra)
{
    OnWorker([&] { return services.GetSqlServiceAsync({Login("a", "sa"), Other(SqlSignIn::Windows)}, {}); });
    EXPECT_EQ(signIn.CredentialCalls(), 0);
    OnWorker([&] { return services.GetSqlServiceAsync({Other(SqlSignIn::Entra), Login("a", "sa")}, {}); });
    EXPECT_EQ(signIn.CredentialCalls(), 1);
    ASSERT_EQ(credentials.size(), 2);
    EXPECT_FALSE(credentials[0]);
    EXPECT_TRUE(credentials[1]);

    signIn.failCredential = true;
    account.SetError(std::nullopt);
    QCoro::waitFor(account.RefreshAsync({})); // drops the cached credential
    EXPECT_THROW(OnWorker([&] { return services.GetSqlServiceAsync(true, {}); }), Core::Identity::SignInRequiredException);
    EXPECT_EQ(credentials.size(), 2) << "no service without its credential";
}

TEST_F(SqlServiceTest, TheComparerWorksThroughTheRowsFactory)
{
    sql->schema = [](const SqlTarget&) { return Sql::Schema::DatabaseSchema{}; };
    const SavedComparison saved{Other(SqlSignIn::Windows), SqlTarget{S("srv"), S("tgt"), SqlSignIn::Windows, false, {}}};
    const auto comparer = OnWorker([&] { return services.CreateComparerAsync(saved, {}); });
    OnWorker([&] { return comparer->MatchAsync(saved.Source, saved.Target, saved.MatchOptions(), {}); });
    EXPECT_EQ(sql->log->Seen(), QStringList({S("schema db"), S("schema tgt")}));
    EXPECT_EQ(credentials.size(), 1);
}

} // namespace
} // namespace Tessary::Tests::Workspace
