// A sync from start to end over the two sample servers, through the real SQL service, engine and
// sync dialog: what reaches the target, the message, and the kept copy of the script.
#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/SyncChoicesViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/SyncWindow.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "sql-access/SqlPasswords.h"
#include "sql-access/SqlService.h"
#include "support/common/FakeClock.h"
#include "support/common/TemporaryFolder.h"
#include "support/desktop/ScriptedWindows.h"
#include "support/sample/SampleServer.h"
#include "support/secrets/FakeSecretStore.h"
#include "support/shell/FakeSignIn.h"
#include "support/shell/RecordingDialogs.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace Tessary::Tests {
namespace {

namespace Tds = Tessary::Tests::Tds;
using Rowsmith::Desktop::Services::RowsmithServices;
using Rowsmith::Desktop::Services::SavedComparison;
using Rowsmith::Desktop::ViewModels::ComparisonViewModel;
using Rowsmith::Desktop::ViewModels::SyncChoicesViewModel;
using Rowsmith::Desktop::ViewModels::SyncOutcome;

class SyncEndToEndTest : public ::testing::Test {
protected:
    SyncEndToEndTest()
    {
        for (const Sql::SqlTarget& side : {On(source), On(target)})
            passwords.Set(side.Server, *side.UserName, QString::fromLatin1(Sample::Password), false);
        Tds::TdsTestServer& server = target.Server();
        server.On([](const Tds::Request& r) {
            return r.text.startsWith(u"DELETE") || r.text.startsWith(u"UPDATE") || r.text.startsWith(u"INSERT");
        }, Tds::Response().Done(1));
        server.On(QStringLiteral("SELECT CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS nvarchar(4000));"),
                  Tds::Response().ResultSet({Tds::Column::NVarChar(QStringLiteral("path"), 4000).Nullable()},
                                            {{"/var/opt/mssql/backup"}}));
        server.On([](const Tds::Request& r) { return r.text.startsWith(u"BACKUP DATABASE [RowsmithTarget]"); },
                  Tds::Response().Done());
    }

    static Sql::SqlTarget On(const Sample::SampleServer& server)
    {
        return Sql::SqlTarget{server.Address(), server.Database().name, Sql::SqlSignIn::SqlLogin, true,
                              QString::fromLatin1(Sample::UserName)};
    }

    // The comparison compared, with only dbo.Customers ticked.
    std::unique_ptr<ComparisonViewModel> Compared()
    {
        SavedComparison saved;
        saved.Source = On(source);
        saved.Target = On(target);
        auto vm = std::make_unique<ComparisonViewModel>(services, saved);
        vm->UseClock(clock);
        QCoro::waitFor(vm->CompareAsync({}));
        for (auto* table : vm->Tables())
            table->SetIsChecked(table->Name() == u"dbo.Customers");
        EXPECT_EQ(vm->Ticked(), QStringList({"dbo.Customers"}));
        return vm;
    }

    // The user in the real sync dialog: backup on, a kept copy in the test folder, then Sync.
    void SyncInTheDialog()
    {
        windows.OnSync = [this](SyncChoicesViewModel* choices) {
            Rowsmith::Desktop::Views::SyncWindow window;
            window.SetDataContext(choices);
            window.show();
            auto tick = [&](const char* name) {
                auto* box = window.findChild<QCheckBox*>(QString::fromLatin1(name));
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            };
            if (!choices->BackUp())
                tick("BackUp");
            tick("KeepScript");
            auto* folderBox = window.findChild<QLineEdit*>(QStringLiteral("ScriptFolder"));
            folderBox->selectAll();
            QTest::keyClicks(folderBox, folder.Path());
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("OnSync")), Qt::LeftButton);
            EXPECT_FALSE(window.isVisible()) << "Sync closed the dialog";
        };
    }

    QStringList TargetRequests(Tds::Request::Kind kind)
    {
        QStringList texts;
        for (const auto& r : target.Server().Requests())
            if (r.kind == kind)
                texts.append(r.text);
        return texts;
    }

    Sample::SampleServer source{Sample::Source()};
    Sample::SampleServer target{Sample::Target()};
    TemporaryFolder folder;
    FakeClock clock{QDate(2024, 5, 1), QTime(12, 30), 7200};
    FakeSignIn signIn;
    Desktop::Settings::SettingsStore settings{folder.File(QStringLiteral("state/desktop.json"))};
    Desktop::ViewModels::AccountViewModel account{signIn, settings};
    Rowsmith::Desktop::Services::ComparisonStore store{folder.File(QStringLiteral("state/rowsmith-desktop.json"))};
    RecordingDialogs dialogs;
    Rowsmith::Desktop::Testing::ScriptedWindows windows;
    Sql::SqlPasswords passwords{std::make_shared<FakeSecretStore>()};
    RowsmithServices services{[this](RowsmithServices::Credential) { return std::make_shared<Sql::SqlService>(nullptr, &passwords); },
                              account, nullptr, settings, store, dialogs, windows, passwords};
};

TEST_F(SyncEndToEndTest, BacksUpThenChangesTheTargetInOneTransactionAndKeepsWhatRan)
{
    auto vm = Compared();
    SyncInTheDialog();
    const auto before = vm->Match();
    QCoro::waitFor(vm->SyncAsync({}));

    ASSERT_EQ(vm->Error(), std::nullopt);
    // The backup comes first, then one transaction with every change.
    QStringList order;
    for (const auto& r : target.Server().Requests()) {
        if (r.kind == Tds::Request::Kind::Transaction)
            order << r.text;
        else if (r.text.startsWith(u"BACKUP"))
            order << QStringLiteral("BACKUP");
        else if (r.text.startsWith(u"DELETE") || r.text.startsWith(u"UPDATE") || r.text.startsWith(u"INSERT"))
            if (order.isEmpty() || order.last() != u"changes")
                order << QStringLiteral("changes");
    }
    EXPECT_EQ(order, QStringList({"BACKUP", "BEGIN", "changes", "COMMIT"}));

    ASSERT_TRUE(vm->LastSync().has_value());
    EXPECT_EQ(vm->LastSync()->What, SyncOutcome::Kind::Synced);
    const QString name = QStringLiteral("127.0.0.1,%1.RowsmithSource-127.0.0.1,%2.RowsmithTarget-20240501-1230.sql")
                             .arg(source.Port())
                             .arg(target.Port());
    const QString path = folder.File(name);
    ASSERT_TRUE(vm->Message().has_value());
    EXPECT_TRUE(vm->Message()->startsWith(QStringLiteral("Synced RowsmithTarget: "))) << vm->Message()->toStdString();
    EXPECT_TRUE(vm->Message()->contains(
        QStringLiteral(" Backed it up first to /var/opt/mssql/backup/RowsmithTarget-20240501-103000.bak.")));
    EXPECT_TRUE(vm->Message()->endsWith(QStringLiteral(" Kept its script in ") + path + u'.')) << vm->Message()->toStdString();
    EXPECT_EQ(vm->LastSync()->Message, vm->Message());

    // The kept copy holds every statement the target ran.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(file.readAll());
    int statements = 0;
    for (const QString& batch : TargetRequests(Tds::Request::Kind::Batch))
        if (batch.startsWith(u"DELETE") || batch.startsWith(u"UPDATE") || batch.startsWith(u"INSERT"))
            for (const QString& statement : batch.split(QStringLiteral(";\n"))) {
                ++statements;
                EXPECT_TRUE(script.contains(statement)) << statement.toStdString();
            }
    EXPECT_GT(statements, 200);
    EXPECT_NE(vm->Match(), before) << "compared again afterwards";
}

TEST_F(SyncEndToEndTest, ADeleteTheTargetRefusesRollsBackAndComparesNothingAfter)
{
    auto vm = Compared();
    target.Server().On([](const Tds::Request& r) { return r.text.startsWith(u"DELETE"); },
                       Tds::Response()
                           .Error(547, QStringLiteral("The DELETE statement conflicted with the REFERENCE constraint "
                                                      "\"FK_Orders_Customers\"."),
                                  16)
                           .Done(0, Tds::DoneStatus::Error));
    SyncInTheDialog();
    const auto before = vm->Match();
    QCoro::waitFor(vm->SyncAsync({}));

    EXPECT_EQ(TargetRequests(Tds::Request::Kind::Transaction), QStringList({"BEGIN", "ROLLBACK"}));
    ASSERT_TRUE(vm->Error().has_value());
    EXPECT_TRUE(vm->Error()->contains(u"REFERENCE constraint")) << vm->Error()->toStdString();
    EXPECT_EQ(vm->Message(), std::nullopt);
    EXPECT_EQ(vm->LastSync()->What, SyncOutcome::Kind::Failed);
    EXPECT_EQ(vm->Match(), before) << "no compare after a failed sync";
    EXPECT_EQ(folder.Entries(), QStringList({"state"})) << "no kept copy of a sync that did not happen";
}

} // namespace
} // namespace Tessary::Tests
