#include "PickerFixture.h"

#include "platform/core/Exceptions.h"
#include "sql-access/SqlPasswordRequiredException.h"

#include <QPointer>

using namespace Tessary;
using namespace Tessary::Tests;
using namespace Tessary::Tests::Picker;
using namespace Tessary::Tests::Tds;
using Rowsmith::Desktop::ViewModels::DatabaseChoiceViewModel;

namespace {

const char* const ListQuery = "SELECT name FROM sys.databases WHERE database_id > 4 AND state = 0 AND name NOT IN "
                              "(N'master', N'tempdb', N'model', N'msdb') ORDER BY name";
const char* const TestQuery = "SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)), CAST(SERVERPROPERTY('Edition') "
                              "AS nvarchar(128)), SUSER_SNAME(), DB_NAME()";
const QString Password = QStringLiteral("Pa55word!");

Response Databases(std::initializer_list<const char*> names)
{
    std::vector<std::vector<Value>> rows;
    for (const char* name : names)
        rows.push_back({name});
    return Response().ResultSet({Column::NVarChar(QStringLiteral("name"), 128)}, rows);
}

Response TestAnswer()
{
    return Response().ResultSet({Column::NVarChar(QStringLiteral("v"), 128), Column::NVarChar(QStringLiteral("e"), 128),
                                 Column::NVarChar(QStringLiteral("l"), 128), Column::NVarChar(QStringLiteral("d"), 128)},
                                {{"16.0", "Developer", "tester", "Shop"}});
}

ServerOptions Tls()
{
    ServerOptions options;
    options.encryption = Encryption::Required;
    return options;
}

QStringList Labels(PickDatabaseViewModel& picker)
{
    QStringList labels;
    for (DatabaseChoiceViewModel* choice : picker.Choices())
        labels << choice->Label();
    return labels;
}

// Everything the picker shows in words.
QString Shown(PickDatabaseViewModel& picker)
{
    QString text = picker.Status().value_or(QString()) + u'|' + picker.Error().value_or(QString());
    for (DatabaseChoiceViewModel* choice : picker.Choices())
        text += u'|' + choice->Label() + u'|' + choice->Detail();
    return text;
}

} // namespace

TEST(PickDatabaseRules, AzureServerNamesAreRecognisedByTheirSuffix)
{
    const struct {
        const char* name;
        bool azure;
    } cases[] = {
        {"prod.database.windows.net", true},
        {"  TCP:Prod.Database.Windows.NET,1433 ", true},
        {"gov.database.usgovcloudapi.net", true},
        {"cn.database.chinacloudapi.cn", true},
        {"new.database.fabric.microsoft.com", true},
        {"prod.database.windows.net,1433", true},
        {"prod.database.windows.net.example.com", false},
        {"database.windows.net", false},
        {"tcp:localhost,1433", false},
        {"sql1\\inst", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickDatabaseViewModel::IsAzureServer(QString::fromUtf8(c.name)), c.azure) << c.name;
}

TEST_F(PickerFixture, ServerTargetFollowsTheEntriesAndNeverTrustsAnAzureServer)
{
    const struct {
        const char* name;
        const char* server;
        int signIn; // 0 Windows, 1 Entra, 2 SQL login
        SqlTarget expected;
    } cases[] = {
        {"windows on a named server", " sql1 ", 0, {"sql1", "Shop", SqlSignIn::Windows, true, std::nullopt}},
        {"windows kept on an Azure name", "a.database.windows.net", 0,
         {"a.database.windows.net", "Shop", SqlSignIn::Entra, false, std::nullopt}},
        {"entra", "sql1", 1, {"sql1", "Shop", SqlSignIn::Entra, true, std::nullopt}},
        {"sql login on Azure", "tcp:a.database.windows.net", 2,
         {"tcp:a.database.windows.net", "Shop", SqlSignIn::SqlLogin, false, QStringLiteral("ann")}},
    };
    for (const auto& c : cases) {
        PickDatabaseViewModel picker(services, QStringLiteral("t"), std::nullopt);
        picker.SetIsAzure(false);
        picker.SetUseSqlLogin(c.signIn == 2);
        picker.SetUseEntra(c.signIn == 1);
        picker.SetUseWindows(c.signIn == 0);
        picker.SetServerName(QString::fromUtf8(c.server));
        if (c.signIn == 0 && c.expected.SignIn == SqlSignIn::Entra) // typing the name switched it: switch back
            picker.SetUseWindows(true);
        picker.SetUserName(QStringLiteral(" ann "));
        picker.SetTrustServerCertificate(true);
        picker.SetPassword(QStringLiteral("secret"));
        EXPECT_EQ(picker.ServerTarget(QStringLiteral("Shop")), c.expected) << c.name;
    }
}

TEST_F(PickerFixture, SignInChoicesExcludeEachOtherAndAnAzureNameMovesWindowsToEntra)
{
    PickDatabaseViewModel picker(services, QStringLiteral("t"), std::nullopt);
    EXPECT_TRUE(picker.IsAzure());
    EXPECT_TRUE(picker.UseWindows());
    picker.SetUseSqlLogin(true);
    EXPECT_FALSE(picker.UseWindows());
    EXPECT_FALSE(picker.UseEntra());
    picker.SetUseSqlLogin(false);
    EXPECT_FALSE(picker.UseWindows() || picker.UseEntra() || picker.UseSqlLogin()) << "clearing one sets no other";

    picker.SetUseSqlLogin(true);
    picker.SetServerName(QStringLiteral("TCP:x.DATABASE.windows.net,1433"));
    EXPECT_TRUE(picker.UseSqlLogin()) << "an Azure name leaves a SQL login alone";
    picker.SetUseWindows(true);
    picker.SetServerName(QStringLiteral("y.database.chinacloudapi.cn"));
    EXPECT_TRUE(picker.UseEntra());
    EXPECT_FALSE(picker.UseWindows());

    PickDatabaseViewModel started(services, QStringLiteral("t"),
                                  SqlTarget{QStringLiteral("sql1"), QStringLiteral("Shop"), SqlSignIn::SqlLogin, true,
                                            QStringLiteral("ann")});
    EXPECT_FALSE(started.IsAzure());
    EXPECT_EQ(started.ServerName(), QStringLiteral("sql1"));
    EXPECT_TRUE(started.UseSqlLogin());
    EXPECT_FALSE(started.UseWindows());
    EXPECT_EQ(started.UserName(), QStringLiteral("ann"));
    EXPECT_TRUE(started.TrustServerCertificate());
    EXPECT_EQ(started.DatabaseName(), QString()) << "the start side's database is not copied";
}

TEST_F(PickerFixture, TakePasswordHandsOnATypedPasswordOrNeedsAKeptOne)
{
    PickDatabaseViewModel picker(services, QStringLiteral("t"), std::nullopt);
    picker.SetIsAzure(false);
    picker.SetServerName(QStringLiteral(" sql1 "));
    EXPECT_TRUE(picker.TakePassword()) << "Windows sign-in needs none";

    picker.SetUseSqlLogin(true);
    picker.SetUserName(QStringLiteral("  "));
    EXPECT_FALSE(picker.TakePassword());
    EXPECT_EQ(picker.Error(), QStringLiteral("Type the SQL login's name."));

    picker.SetUserName(QStringLiteral(" ann "));
    EXPECT_FALSE(picker.TakePassword());
    EXPECT_EQ(picker.Error(), QStringLiteral("Type the password."));

    picker.SetPassword(QStringLiteral("s3cret"));
    EXPECT_TRUE(picker.TakePassword());
    EXPECT_EQ(passwords.Get(QStringLiteral("sql1"), QStringLiteral("ann")), QStringLiteral("s3cret")) << "trimmed server and user";
    EXPECT_EQ(store->Get(Sql::SqlPasswords::Key(QStringLiteral("sql1"), QStringLiteral("ann"))), std::nullopt)
        << "not remembered unless asked";

    picker.SetPassword(QString());
    EXPECT_TRUE(picker.TakePassword()) << "the kept password serves";

    store->Unwritable = true;
    picker.SetUserName(QStringLiteral("bob"));
    picker.SetPassword(QStringLiteral("hunter2"));
    picker.SetRememberPassword(true);
    EXPECT_TRUE(picker.TakePassword()) << "kept for this run even when it cannot be remembered";
    ASSERT_TRUE(picker.Status().has_value());
    EXPECT_TRUE(picker.Status()->startsWith(QStringLiteral("Tessary keeps the password until it closes")));
    EXPECT_FALSE(picker.Status()->contains(QStringLiteral("hunter2")));
    EXPECT_EQ(passwords.Get(QStringLiteral("sql1"), QStringLiteral("bob")), QStringLiteral("hunter2"));
}

TEST_F(PickerFixture, FailureTextsAddTheHintThatFits)
{
    using Platform::Core::InvalidOperationException;
    using Platform::Core::TlsAuthenticationException;
    const auto certificate = std::make_exception_ptr(
        InvalidOperationException(QStringLiteral("Could not connect."),
                                  std::make_exception_ptr(TlsAuthenticationException(QStringLiteral("Bad chain.")))));
    const auto other = std::make_exception_ptr(InvalidOperationException(QStringLiteral("No route.")));
    const QString trust = QStringLiteral("Could not connect. If the server is on your own network, tick Trust the server's "
                                         "certificate and try again.");
    const QString typeName = QStringLiteral(" You can type the database's name instead.");
    const struct {
        const char* name;
        bool azure;
        const char* server;
        bool trusted;
        std::exception_ptr failure;
        bool listing;
        QString expected;
    } cases[] = {
        {"certificate, untrusted, listing", false, "sql1", false, certificate, true, trust},
        {"certificate, untrusted, test", false, "sql1", false, certificate, false, trust},
        {"certificate, trusted, listing", false, "sql1", true, certificate, true, QStringLiteral("Could not connect.") + typeName},
        {"certificate, trusted, test", false, "sql1", true, certificate, false, QStringLiteral("Could not connect.")},
        {"certificate on an Azure name", false, "a.database.windows.net", false, certificate, false,
         QStringLiteral("Could not connect.")},
        {"other, listing", false, "sql1", false, other, true, QStringLiteral("No route.") + typeName},
        {"azure listing", true, "", false, certificate, true, QStringLiteral("Could not connect.")},
    };
    for (const auto& c : cases) {
        PickDatabaseViewModel picker(services, QStringLiteral("t"), std::nullopt);
        picker.SetIsAzure(c.azure);
        picker.SetServerName(QString::fromUtf8(c.server));
        picker.SetTrustServerCertificate(c.trusted);
        EXPECT_EQ(picker.Failure(c.failure, c.listing), c.expected) << c.name;
    }
}

TEST_F(PickerFixture, BadInputGetsASentenceAndConnectsNowhere)
{
    TdsTestServer server;
    PickDatabaseViewModel picker(services, QStringLiteral("t"), std::nullopt);
    picker.SetIsAzure(false);
    ASSERT_TRUE(Run(picker.ListCommand()));
    EXPECT_EQ(picker.Error(), QStringLiteral("Type the server's name."));
    ASSERT_TRUE(Run(picker.PickCommand()));
    EXPECT_EQ(picker.Error(), QStringLiteral("Pick a database, or type one's name."));
    picker.SetServerName(QStringLiteral("127.0.0.1,%1").arg(server.Port()));
    picker.SetUseSqlLogin(true);
    picker.SetUserName(QStringLiteral("tester"));
    ASSERT_TRUE(Run(picker.ListCommand()));
    EXPECT_EQ(picker.Error(), QStringLiteral("Type the password.")) << "no password typed or kept";
    picker.SetDatabaseName(QStringLiteral("Shop"));
    ASSERT_TRUE(Run(picker.PickCommand()));
    EXPECT_EQ(picker.Error(), QStringLiteral("Type the password."));
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(picker.ServerName(), QStringLiteral("127.0.0.1,%1").arg(server.Port())) << "entries survive";
    EXPECT_EQ(picker.DatabaseName(), QStringLiteral("Shop"));

    picker.SetIsAzure(true);
    ASSERT_TRUE(Run(picker.PickCommand()));
    EXPECT_EQ(picker.Error(), QStringLiteral("Pick a database."));
    ASSERT_TRUE(Run(picker.ListCommand()));
    EXPECT_EQ(picker.Error(), QStringLiteral("Sign in first to list your Azure SQL databases."));
    EXPECT_TRUE(graph.Requests().empty());
    EXPECT_EQ(signIn.CredentialCalls(), 0);
}

TEST_F(PickerFixture, ANamedServerListsWithATypedARememberedOrNoPassword)
{
    TdsTestServer server(Tls());
    server.On(QString::fromLatin1(ListQuery), Databases({"Archive", "Shop"}));
    auto picker = NamedPicker(server);
    picker->SetPassword(Password);
    ASSERT_TRUE(Run(picker->ListCommand()));
    EXPECT_EQ(picker->Error(), std::nullopt);
    EXPECT_EQ(Labels(*picker), (QStringList{"Archive", "Shop"}));
    EXPECT_EQ(picker->Status(), QStringLiteral("Found 2. Pick one."));
    const SqlTarget line = picker->Choices()[1]->Target();
    EXPECT_EQ(line, picker->ServerTarget(QStringLiteral("Shop")));
    EXPECT_EQ(picker->Choices()[1]->Detail(), RowsmithServices::Describe(picker->ServerTarget(QStringLiteral("master"))));
    EXPECT_EQ(server.Logins().back().password, Password);
    EXPECT_EQ(server.Logins().back().database, QStringLiteral("master"));
    EXPECT_FALSE(picker->IsBusy());

    // A second picker finds the password the first one kept.
    auto again = NamedPicker(server);
    ASSERT_TRUE(Run(again->ListCommand()));
    EXPECT_EQ(again->Choices().Count(), 2);
    EXPECT_FALSE(Shown(*picker).contains(Password));

    server.On(QString::fromLatin1(ListQuery), Databases({}));
    ASSERT_TRUE(Run(again->ListCommand()));
    EXPECT_EQ(again->Status(), QStringLiteral("No databases found."));
    EXPECT_TRUE(again->Choices().IsEmpty());

    // A listing that stops at its checks leaves no count of lines it no longer shows.
    ASSERT_TRUE(Run(picker->ListCommand()));
    passwords.Forget(picker->ServerName().trimmed(), QStringLiteral("tester"));
    picker->SetPassword(QString());
    ASSERT_TRUE(Run(picker->ListCommand()));
    EXPECT_EQ(picker->Error(), QStringLiteral("Type the password."));
    EXPECT_EQ(picker->Status(), std::nullopt);
}

TEST_F(PickerFixture, ACertificateFailureHintsAtTrustAndTrustConnects)
{
    TdsTestServer server(Tls());
    server.On(QString::fromLatin1(ListQuery), Databases({"Shop"}));
    passwords.Set(QStringLiteral("127.0.0.1,%1").arg(server.Port()), QStringLiteral("tester"), Password, false);
    auto picker = NamedPicker(server, false);
    ASSERT_TRUE(Run(picker->ListCommand()));
    ASSERT_TRUE(picker->Error().has_value());
    EXPECT_TRUE(picker->Error()->endsWith(
        QStringLiteral(" If the server is on your own network, tick Trust the server's certificate and try again.")))
        << picker->Error()->toStdString();
    EXPECT_EQ(picker->Status(), std::nullopt);
    EXPECT_TRUE(picker->Choices().IsEmpty());

    picker->SetTrustServerCertificate(true);
    ASSERT_TRUE(Run(picker->ListCommand()));
    EXPECT_EQ(picker->Error(), std::nullopt);
    EXPECT_EQ(Labels(*picker), QStringList{"Shop"});
}

TEST_F(PickerFixture, APassingTestAcceptsAndATypedNameWinsOverTheSelectedLine)
{
    TdsTestServer server(Tls());
    server.On(QString::fromLatin1(ListQuery), Databases({"Archive", "Shop"}));
    server.On(QString::fromLatin1(TestQuery), TestAnswer());
    auto picker = NamedPicker(server);
    picker->SetPassword(Password);
    ASSERT_TRUE(Run(picker->ListCommand()));
    picker->SetSelectedChoice(picker->Choices()[0]);
    picker->SetDatabaseName(QStringLiteral(" Shop "));
    ASSERT_TRUE(Run(picker->PickCommand()));
    EXPECT_TRUE(picker->IsDone());
    EXPECT_EQ(picker->Result(), picker->ServerTarget(QStringLiteral("Shop")));
    EXPECT_EQ(picker->Password(), QString()) << "emptied once accepted";
    EXPECT_EQ(server.Logins().back().database, QStringLiteral("Shop"));
    EXPECT_TRUE(dialogs.Asked.isEmpty());
    EXPECT_FALSE(picker->IsBusy());
    EXPECT_EQ(picker->Status(), std::nullopt) << "the test's own words go when it ends";

    auto line = NamedPicker(server);
    ASSERT_TRUE(Run(line->ListCommand()));
    line->SetSelectedChoice(line->Choices()[0]);
    ASSERT_TRUE(Run(line->PickCommand()));
    EXPECT_EQ(line->Result(), line->ServerTarget(QStringLiteral("Archive")));
}

TEST_F(PickerFixture, AFailingTestAsksAndYesAcceptsWhileNoKeepsTheText)
{
    TdsTestServer server(Tls());
    server.On(QString::fromLatin1(TestQuery), Response().Error(916, QStringLiteral("The server principal cannot access Shop."), 14));
    passwords.Set(QStringLiteral("127.0.0.1,%1").arg(server.Port()), QStringLiteral("tester"), Password, false);
    auto picker = NamedPicker(server);
    picker->SetDatabaseName(QStringLiteral("Shop"));
    dialogs.Default = false;
    ASSERT_TRUE(Run(picker->PickCommand()));
    ASSERT_EQ(dialogs.Asked.size(), 1);
    const QString server127 = QStringLiteral("127.0.0.1,%1").arg(server.Port());
    EXPECT_EQ(dialogs.Asked[0].Question, QStringLiteral("Tessary could not reach Shop on ") + server127 +
                                              QStringLiteral(". Use it anyway?"));
    EXPECT_EQ(dialogs.Asked[0].Detail, QStringLiteral("The server principal cannot access Shop."));
    EXPECT_EQ(picker->Error(), QStringLiteral("The server principal cannot access Shop."));
    EXPECT_FALSE(picker->IsDone());
    EXPECT_EQ(picker->Result(), std::nullopt);
    EXPECT_EQ(picker->DatabaseName(), QStringLiteral("Shop"));
    EXPECT_EQ(picker->Status(), std::nullopt);

    dialogs.Default = true;
    ASSERT_TRUE(Run(picker->PickCommand()));
    EXPECT_TRUE(picker->IsDone());
    EXPECT_EQ(picker->Result(), picker->ServerTarget(QStringLiteral("Shop")));
}

TEST_F(PickerFixture, ARefusedPasswordIsForgottenAndNeverShown)
{
    TdsTestServer server(Tls());
    auto picker = NamedPicker(server);
    picker->SetPassword(QStringLiteral("wr0ng-pass"));
    picker->SetDatabaseName(QStringLiteral("Shop"));
    dialogs.Default = false;
    ASSERT_TRUE(Run(picker->PickCommand()));
    ASSERT_TRUE(picker->Error().has_value());
    EXPECT_TRUE(picker->Error()->startsWith(QStringLiteral("SQL Server refused the password for tester on ")))
        << picker->Error()->toStdString();
    EXPECT_FALSE(Shown(*picker).contains(QStringLiteral("wr0ng-pass")));
    EXPECT_FALSE(dialogs.Asked[0].Detail.contains(QStringLiteral("wr0ng-pass")));
    EXPECT_EQ(passwords.Get(picker->ServerName().trimmed(), QStringLiteral("tester")), std::nullopt);
}

TEST_F(PickerFixture, AnOddDatabaseNameStaysOneValue)
{
    TdsTestServer server(Tls());
    server.On(QString::fromLatin1(TestQuery), TestAnswer());
    auto picker = NamedPicker(server);
    picker->SetPassword(Password);
    picker->SetDatabaseName(QStringLiteral("Shop;Database=master;\"x'"));
    ASSERT_TRUE(Run(picker->PickCommand()));
    EXPECT_EQ(server.Logins().back().database, QStringLiteral("Shop;Database=master;\"x'"));
    EXPECT_EQ(picker->Result()->Database, QStringLiteral("Shop;Database=master;\"x'"));

    // A server name that tries to add a keyword is one (unreachable) server name.
    const int connections = server.Connections();
    auto odd = NamedPicker(server);
    odd->SetServerName(odd->ServerName() + QStringLiteral(";Integrated Security=true"));
    odd->SetPassword(Password);
    odd->SetDatabaseName(QStringLiteral("Shop"));
    dialogs.Default = false;
    ASSERT_TRUE(Run(odd->PickCommand()));
    EXPECT_TRUE(odd->Error().has_value());
    EXPECT_FALSE(odd->IsDone());
    EXPECT_EQ(server.Connections(), connections) << "nothing reached the server under another name";
    ASSERT_EQ(dialogs.Asked.size(), 1);
    EXPECT_TRUE(dialogs.Asked[0].Question.contains(QStringLiteral(";Integrated Security=true. Use it anyway?")));
}

TEST_F(PickerFixture, ACancelledListingShowsTheCancellationWithTheHint)
{
    TdsTestServer server(Tls());
    server.On(QString::fromLatin1(ListQuery), Response().Pause(10000).ResultSet({Column::NVarChar("name", 128)}, {{"Shop"}}));
    auto picker = NamedPicker(server);
    picker->SetPassword(Password);
    picker->ListCommand()->Execute();
    ASSERT_TRUE(server.WaitForRequests(1));
    ASSERT_TRUE(PumpUntil([&] {
        for (const Request& r : server.Requests())
            if (r.text.contains(QStringLiteral("sys.databases")))
                return true;
        return false;
    }));
    EXPECT_TRUE(picker->IsBusy());
    picker->ListCancelCommand()->Execute();
    ASSERT_TRUE(PumpUntil([&] { return !picker->ListCommand()->IsRunning(); }));
    EXPECT_EQ(picker->Error(), QStringLiteral("The operation was canceled. You can type the database's name instead."));
    EXPECT_EQ(picker->Status(), std::nullopt);
    EXPECT_FALSE(picker->IsBusy());
}

TEST_F(PickerFixture, BusyLastsWhileEitherTheListingOrTheTestRuns)
{
    TdsTestServer server(Tls());
    server.On(QString::fromLatin1(ListQuery), Response().Pause(1500).ResultSet({Column::NVarChar("name", 128)}, {{"Shop"}}));
    server.On(QString::fromLatin1(TestQuery), TestAnswer());
    auto picker = NamedPicker(server);
    picker->SetPassword(Password);
    picker->SetDatabaseName(QStringLiteral("Shop"));
    QList<bool> busy;
    QObject::connect(picker.get(), &PickDatabaseViewModel::PropertyChanged, [&](std::string_view name) {
        if (name == "IsBusy")
            busy << picker->IsBusy();
    });
    picker->ListCommand()->Execute();
    ASSERT_TRUE(Run(picker->PickCommand()));
    EXPECT_TRUE(picker->IsDone());
    EXPECT_TRUE(picker->ListCommand()->IsRunning());
    EXPECT_TRUE(picker->IsBusy()) << "the listing still runs";
    ASSERT_TRUE(PumpUntil([&] { return !picker->ListCommand()->IsRunning(); }));
    EXPECT_FALSE(picker->IsBusy());
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(Labels(*picker), QStringList{"Shop"});
}

TEST_F(PickerFixture, EveryEntryOfAListingDropsItsLinesWhenItChanges)
{
    TdsTestServer server(Tls());
    server.On(QString::fromLatin1(ListQuery), Databases({"Shop"}));
    passwords.Set(QStringLiteral("127.0.0.1,%1").arg(server.Port()), QStringLiteral("tester"), Password, false);
    const struct {
        const char* name;
        std::function<void(PickDatabaseViewModel&)> change;
        bool drops;
    } cases[] = {
        {"kind", [](PickDatabaseViewModel& p) { p.SetIsAzure(true); }, true},
        {"server", [](PickDatabaseViewModel& p) { p.SetServerName(p.ServerName() + u' '); }, true},
        {"sign-in", [](PickDatabaseViewModel& p) { p.SetUseWindows(true); }, true},
        {"login", [](PickDatabaseViewModel& p) { p.SetUserName(QStringLiteral("other")); }, true},
        {"trust", [](PickDatabaseViewModel& p) { p.SetTrustServerCertificate(false); }, true},
        {"password", [](PickDatabaseViewModel& p) { p.SetPassword(QStringLiteral("x")); }, false},
        {"remember", [](PickDatabaseViewModel& p) { p.SetRememberPassword(true); }, false},
        {"database name", [](PickDatabaseViewModel& p) { p.SetDatabaseName(QStringLiteral("x")); }, false},
    };
    for (const auto& c : cases) {
        auto picker = NamedPicker(server);
        ASSERT_TRUE(Run(picker->ListCommand()));
        ASSERT_EQ(picker->Choices().Count(), 1) << c.name;
        picker->SetSelectedChoice(picker->Choices()[0]);
        c.change(*picker);
        EXPECT_EQ(picker->Choices().IsEmpty(), c.drops) << c.name;
        EXPECT_EQ(picker->SelectedChoice() == nullptr, c.drops) << c.name;
        EXPECT_EQ(picker->Status().has_value(), !c.drops) << c.name;
    }

    // Listed with Windows sign-in in mind, then switched: the old line cannot be picked.
    server.On(QString::fromLatin1(ListQuery), Response().Pause(800).ResultSet({Column::NVarChar("name", 128)}, {{"Shop"}}));
    auto picker = NamedPicker(server);
    picker->ListCommand()->Execute();
    ASSERT_TRUE(PumpUntil([&] { return server.Connections() > 0; }));
    picker->SetUserName(QStringLiteral("someone"));
    ASSERT_TRUE(PumpUntil([&] { return !picker->ListCommand()->IsRunning(); }));
    EXPECT_TRUE(picker->Choices().IsEmpty()) << "a listing for the old entries shows nothing";
    EXPECT_EQ(picker->Status(), std::nullopt);
    EXPECT_EQ(picker->Error(), std::nullopt);
}

TEST_F(PickerFixture, ACancelledTestShowsNothingAndAcceptsNothing)
{
    TdsTestServer server(Tls());
    server.On(QString::fromLatin1(TestQuery), Response().Pause(10000));
    auto picker = NamedPicker(server);
    picker->SetPassword(Password);
    picker->SetDatabaseName(QStringLiteral("Shop"));
    picker->PickCommand()->Execute();
    ASSERT_TRUE(PumpUntil([&] {
        for (const Request& r : server.Requests())
            if (r.text.contains(QStringLiteral("SERVERPROPERTY")))
                return true;
        return false;
    }));
    picker->PickCancelCommand()->Execute();
    ASSERT_TRUE(PumpUntil([&] { return !picker->PickCommand()->IsRunning(); }));
    EXPECT_FALSE(picker->IsDone());
    EXPECT_EQ(picker->Error(), std::nullopt);
    EXPECT_EQ(picker->Status(), std::nullopt);
    EXPECT_TRUE(dialogs.Asked.isEmpty());
}

TEST_F(PickerFixture, WorkThatOutlivesItsPickerTouchesNothing)
{
    TdsTestServer server(Tls());
    server.On(QString::fromLatin1(ListQuery), Response().Pause(300).ResultSet({Column::NVarChar("name", 128)}, {{"Shop"}}));
    server.On(QString::fromLatin1(TestQuery), Response().Pause(300));
    auto picker = NamedPicker(server);
    picker->SetPassword(Password);
    picker->SetDatabaseName(QStringLiteral("Shop"));
    QPointer<Platform::Mvvm::AsyncRelayCommand> list = picker->ListCommand();
    picker->ListCommand()->Execute();
    picker->PickCommand()->Execute();
    ASSERT_TRUE(PumpUntil([&] { return server.Connections() >= 2; }));
    picker->ListCancelCommand()->Execute();
    picker->PickCancelCommand()->Execute();
    picker.reset();
    EXPECT_TRUE(list.isNull());
    QTest::qWait(800); // both background reads end meanwhile and resume into a gone picker
    SUCCEED();
}

TEST_F(PickerFixture, TheAzureListingOffersTheAccountsDatabasesSigningInWithEntra)
{
    SignIn();
    graphReply = R"({"data":[
        {"id":"/subscriptions/s1/resourceGroups/rg/providers/Microsoft.Sql/servers/prod/databases/Sales","name":"Sales",
         "serverName":"prod","serverHost":"prod.database.windows.net","resourceGroup":"rg","subscriptionId":"s1",
         "subscriptionName":"Production","serviceObjective":"S2"},
        {"id":"/subscriptions/s1/resourceGroups/rg2/providers/Microsoft.Sql/servers/test/databases/Hr","name":"Hr",
         "serverName":"test","serverHost":"test.database.windows.net","resourceGroup":"rg2"}
    ]})";
    PickDatabaseViewModel picker(services, QStringLiteral("t"), std::nullopt);
    picker.SetTrustServerCertificate(true);
    ASSERT_TRUE(Run(picker.ListCommand()));
    EXPECT_EQ(picker.Error(), std::nullopt);
    ASSERT_EQ(picker.Choices().Count(), 2);
    EXPECT_EQ(picker.Choices()[0]->Target(), (SqlTarget{QStringLiteral("prod.database.windows.net"), QStringLiteral("Sales"),
                                                        SqlSignIn::Entra, false, std::nullopt}));
    EXPECT_EQ(picker.Choices()[0]->Detail(), QStringLiteral("prod.database.windows.net, Production, rg, S2"));
    EXPECT_EQ(picker.Choices()[1]->Detail(), QStringLiteral("test.database.windows.net, , rg2, "));
    EXPECT_EQ(picker.Status(), QStringLiteral("Found 2. Pick one."));
    EXPECT_EQ(graph.Requests().size(), 1);
    EXPECT_EQ(signIn.CredentialCalls(), 1);
    EXPECT_EQ(graph.Requests()[0].HeaderValue("Authorization"), QByteArray("Bearer graph-token"));
}
