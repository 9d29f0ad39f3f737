// The whole road of one comparison over two TDS test servers: the saved list read by the store,
// the entry selected in the main view model, passwords asked (the first one refused by the
// server and asked again with its reason), the real SQL service and engine reading schemas and
// rows, the results, and a later page of the grid.
#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonItemViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/GridRowViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/SkipViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "sql-access/SqlPasswords.h"
#include "sql-access/SqlService.h"
#include "support/common/TemporaryFolder.h"
#include "support/desktop/ScriptedWindows.h"
#include "support/qt/Pump.h"
#include "support/sample/SampleServer.h"
#include "support/secrets/FakeSecretStore.h"
#include "support/shell/FakeSignIn.h"
#include "support/shell/RecordingDialogs.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace {

using namespace Tessary;
using Rowsmith::RowState;
using Rowsmith::Desktop::Services::RowsmithServices;
using Rowsmith::Desktop::Services::SqlPasswordAnswer;
using Rowsmith::Desktop::ViewModels::ComparisonViewModel;
using Rowsmith::Desktop::ViewModels::MainViewModel;
using Rowsmith::Desktop::ViewModels::TableResultViewModel;

QByteArray SideJson(const Sample::SampleServer& server)
{
    return QStringLiteral(R"({"server": "%1", "database": "%2", "signIn": "SqlLogin", "trustServerCertificate": true, "userName": "%3"})")
        .arg(server.Address(), server.Database().name, QString::fromLatin1(Sample::UserName))
        .toUtf8();
}

TEST(EndToEndTest, ASavedComparisonSelectedInTheMainWindowIsComparedOverTwoServers)
{
    Sample::SampleServer source{Sample::Source()};
    Sample::SampleServer target{Sample::Target()};
    Tests::TemporaryFolder folder;
    const QString list = folder.Write(QStringLiteral("rowsmith-desktop.json"),
                                      "{\"comparisons\": [{\"source\": " + SideJson(source) + ", \"target\": " + SideJson(target)
                                          + "}]}");

    Tests::FakeSignIn signIn;
    Desktop::Settings::SettingsStore settings(folder.File(QStringLiteral("desktop.json")));
    Desktop::ViewModels::AccountViewModel account(signIn, settings);
    Rowsmith::Desktop::Services::ComparisonStore store(list);
    store.SetComparisons(store.Load());
    Tests::RecordingDialogs dialogs;
    Rowsmith::Desktop::Testing::ScriptedWindows windows;
    Sql::SqlPasswords passwords(std::make_shared<FakeSecretStore>());
    RowsmithServices services(
        [&passwords](RowsmithServices::Credential credential) {
            return std::make_shared<Sql::SqlService>(std::move(credential), &passwords);
        },
        account, nullptr, settings, store, dialogs, windows, passwords);
    const QString right = QString::fromLatin1(Sample::Password);
    windows.Passwords = {SqlPasswordAnswer{QStringLiteral("wrong"), false}, SqlPasswordAnswer{right, false},
                         SqlPasswordAnswer{right, false}};

    MainViewModel main(services);
    ASSERT_EQ(main.Comparisons().Count(), 1);
    main.SetSelected(main.Comparisons()[0]);
    ComparisonViewModel* current = main.Current();
    ASSERT_NE(current, nullptr);
    ASSERT_TRUE(Tests::PumpUntil([&] { return !current->CompareCommand()->IsRunning(); }, 60000));

    const QString user = QString::fromLatin1(Sample::UserName);
    const QString refused = QStringLiteral("SQL Server refused the password for ") + user + QStringLiteral(" on ")
        + source.Address() + QStringLiteral(". Enter it again.");
    EXPECT_EQ(windows.Calls, QStringList({QStringLiteral("AskPassword ") + source.Address() + u'|' + user + QStringLiteral("|-"),
                                          QStringLiteral("AskPassword ") + target.Address() + u'|' + user + QStringLiteral("|-"),
                                          QStringLiteral("AskPassword ") + source.Address() + u'|' + user + u'|' + refused}));
    EXPECT_EQ(current->Error(), std::nullopt);
    EXPECT_EQ(current->Summary(), QStringLiteral("1 table differs, 1 the same, 1 could not be compared, 1 left out. Tick the tables to sync."));
    ASSERT_EQ(current->Tables().Count(), 2);
    TableResultViewModel* customers = current->Tables()[0];
    EXPECT_EQ(customers->Name(), QStringLiteral("dbo.Customers"));
    EXPECT_EQ(customers->Counts(), QStringLiteral("357 same, 177 different, 66 only in source, 15 only in target"));
    EXPECT_EQ(current->Tables()[1]->Name(), QStringLiteral("dbo.Orders"));
    EXPECT_EQ(current->Tables()[1]->Result(), QStringLiteral("failed"));
    ASSERT_EQ(current->Skipped().Count(), 1);
    EXPECT_EQ(current->Skipped()[0]->Name(), QStringLiteral("dbo.Notes"));
    EXPECT_EQ(current->SelectedTable(), customers);

    // The grid pages through the real engine: the first page is the compare's, the second is read.
    Rowsmith::Desktop::ViewModels::RowGridViewModel* grid = customers->Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->PageText(), QStringLiteral("Rows 1 to 100 of 258"));
    const QString firstId = grid->Rows()[0]->Id();
    grid->NextPageCommand()->Execute();
    ASSERT_TRUE(Tests::PumpUntil([&] { return grid->PageText() == u"Rows 101 to 200 of 258"; }, 60000)) << grid->PageText().toStdString();
    EXPECT_TRUE(grid->HasMore()) << "258 differing rows: a third page follows";
    EXPECT_NE(grid->Rows()[0]->Id(), firstId);
    EXPECT_EQ(grid->Error(), std::nullopt);
    grid->SetSelectedTab(grid->Tabs()[4]);
    ASSERT_TRUE(Tests::PumpUntil([&] { return grid->PageText() == u"Rows 1 to 100 of 357"; }, 60000)) << grid->PageText().toStdString();
    EXPECT_EQ(grid->Rows()[0]->State(), QStringLiteral("Same"));
    EXPECT_EQ(windows.Calls.size(), 3) << "a page read asks for no password";
}

} // namespace
