// A first comparison made from nothing: New comparison in the main view model opens the editor,
// both sides are typed into the picker against the two sample servers (SQL logins, tested for
// real), the editor reads both schemas, Save and compare stores it and the main view model
// compares it.
#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/PickDatabaseViewModel.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/TaskCompletionSource.h"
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

#include <QPointer>
#include <gtest/gtest.h>

namespace {

using namespace Tessary;
using Rowsmith::Desktop::Services::RowsmithServices;
using Rowsmith::Desktop::ViewModels::ComparisonSettingsViewModel;
using Rowsmith::Desktop::ViewModels::MainViewModel;
using Rowsmith::Desktop::ViewModels::PickDatabaseViewModel;

// The user at the keyboard: the picker gets the next server typed in; the editor stays open
// until the test has worked it and saved.
class TypingWindows : public Rowsmith::Desktop::Testing::ScriptedWindows {
public:
    QCoro::Task<> ShowPickDatabaseAsync(PickDatabaseViewModel* picker) override
    {
        const Sample::SampleServer* server = Servers.takeFirst();
        picker->SetIsAzure(false);
        picker->SetServerName(server->Address());
        picker->SetUseSqlLogin(true);
        picker->SetUserName(QString::fromLatin1(Sample::UserName));
        picker->SetPassword(QString::fromLatin1(Sample::Password));
        picker->SetTrustServerCertificate(true);
        picker->SetDatabaseName(server->Database().name);
        co_await picker->PickCommand()->ExecuteAsync();
        Picked.append(picker->Result());
    }

    QCoro::Task<> ShowComparisonSettingsAsync(ComparisonSettingsViewModel* editor) override
    {
        Editor = editor;
        co_await Closed.Task();
    }

    QList<const Sample::SampleServer*> Servers;
    QList<std::optional<Sql::SqlTarget>> Picked;
    QPointer<ComparisonSettingsViewModel> Editor;
    Platform::Mvvm::TaskCompletionSource<> Closed;
};

bool Ran(Platform::Mvvm::AsyncRelayCommand* command)
{
    command->Execute();
    return Tests::PumpUntil([command] { return !command->IsRunning(); }, 30000);
}

TEST(NewComparisonEndToEnd, TwoTypedSidesAreSavedAndCompared)
{
    Sample::SampleServer source{Sample::Source()};
    Sample::SampleServer target{Sample::Target()};
    Tests::TemporaryFolder folder;
    Tests::FakeSignIn signIn;
    Desktop::Settings::SettingsStore settings(folder.File(QStringLiteral("desktop.json")));
    Desktop::ViewModels::AccountViewModel account(signIn, settings);
    Rowsmith::Desktop::Services::ComparisonStore store(folder.File(QStringLiteral("rowsmith-desktop.json")));
    Tests::RecordingDialogs dialogs;
    TypingWindows windows;
    windows.Servers = {&source, &target};
    Sql::SqlPasswords passwords(std::make_shared<FakeSecretStore>());
    RowsmithServices services(
        [&passwords](RowsmithServices::Credential credential) {
            return std::make_shared<Sql::SqlService>(std::move(credential), &passwords);
        },
        account, nullptr, settings, store, dialogs, windows, passwords);
    MainViewModel main(services);
    ASSERT_TRUE(main.IsEmpty());

    main.NewComparisonCommand()->Execute();
    ASSERT_TRUE(Tests::PumpUntil([&] { return !windows.Editor.isNull(); }));
    ComparisonSettingsViewModel& editor = *windows.Editor;
    EXPECT_EQ(editor.Title(), QStringLiteral("New comparison"));
    ASSERT_TRUE(Ran(editor.ChooseSourceCommand()));
    ASSERT_TRUE(Ran(editor.ChooseTargetCommand()));
    ASSERT_EQ(windows.Picked.size(), 2);
    ASSERT_TRUE(windows.Picked[1].has_value()) << "the target passed its connection test";
    ASSERT_TRUE(Tests::PumpUntil([&] { return !editor.IsLoading() && editor.HasTables(); }, 30000))
        << editor.Error().value_or(QString()).toStdString();
    EXPECT_EQ(editor.Error(), std::nullopt);
    EXPECT_EQ(editor.SourceName(), source.Database().name);
    EXPECT_EQ(editor.TargetName(), target.Database().name);
    EXPECT_TRUE(editor.HasLeftOut());
    EXPECT_EQ(windows.Calls.filter(QStringLiteral("AskPassword")), QStringList()) << "the pickers handed the passwords on";
    ASSERT_TRUE(editor.Save());
    windows.Closed.SetResult();
    ASSERT_TRUE(Tests::PumpUntil([&] { return !main.NewComparisonCommand()->IsRunning(); }));

    ASSERT_EQ(store.Comparisons().size(), 1) << "stored";
    const auto& saved = store.Comparisons()[0];
    EXPECT_EQ(saved.Source.Server, source.Address());
    EXPECT_EQ(saved.Target.Database, target.Database().name);
    EXPECT_EQ(saved.Source.SignIn, Sql::SqlSignIn::SqlLogin);
    EXPECT_EQ(saved.Include, QStringList());
    EXPECT_EQ(saved.Exclude, QStringList()) << "every table ticked, new ones compared too";
    ASSERT_NE(main.Current(), nullptr) << "shown";
    Rowsmith::Desktop::ViewModels::ComparisonViewModel* current = main.Current();
    ASSERT_TRUE(Tests::PumpUntil([&] { return !current->CompareCommand()->IsRunning(); }, 60000));
    EXPECT_EQ(current->Error(), std::nullopt);
    EXPECT_EQ(current->Summary(),
              QStringLiteral("1 table differs, 1 the same, 1 could not be compared, 1 left out. Tick the tables to sync."))
        << "compared";
    EXPECT_EQ(windows.Calls.filter(QStringLiteral("AskPassword")), QStringList()) << "the compare found them kept as well";
}

} // namespace
