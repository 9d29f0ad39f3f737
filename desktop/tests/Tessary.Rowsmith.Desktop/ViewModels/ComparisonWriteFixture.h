#pragma once

// The script and sync operations of an open comparison over scripted databases, with a TDS test
// server standing in for the target wherever statements must run.

#include "ComparisonFixture.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/SyncChoicesViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "engine/SqlRowConnection.h"
#include "engine/Sync/TdsTarget.h"
#include "support/common/FakeClock.h"
#include "support/tds/TdsTestServer.h"

#include <QDir>
#include <QSignalSpy>

#include <thread>

namespace Tessary::Tests::Comparison {

namespace Tds = Tessary::Tests::Tds;
using Rowsmith::Desktop::Services::ScriptAction;
using Rowsmith::Desktop::ViewModels::SyncChoicesViewModel;
using Rowsmith::Desktop::ViewModels::SyncOutcome;

// Holds a worker until released, so a test can act while the operation's engine work runs.
struct Hold {
    std::atomic<bool> entered = false;
    std::atomic<bool> released = false;
    void Enter()
    {
        entered = true;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

class ComparisonWriteFixture : public ComparisonFixture {
protected:
    ComparisonWriteFixture()
    {
        clock = std::make_unique<FakeClock>(QDate(2024, 5, 1), QTime(12, 30), 7200);
        server.On([](const Tds::Request& r) { return r.text.startsWith(u"SELECT") && r.text.contains(u"[dbo].[A]"); },
                  Tds::Response().ResultSet({Tds::Column::Int(QStringLiteral("Id")),
                                             Tds::Column::NVarChar(QStringLiteral("Title"), 50).Nullable()},
                                            {{1, "x"}, {2, "z"}}));
        server.On([](const Tds::Request& r) { return r.text.startsWith(u"SELECT") && r.text.contains(u"[dbo].[B]"); },
                  Tds::Response().ResultSet({Tds::Column::Int(QStringLiteral("Id")),
                                             Tds::Column::NVarChar(QStringLiteral("Title"), 50).Nullable()},
                                            {}));
        server.On([](const Tds::Request& r) { return r.text.startsWith(u"UPDATE") || r.text.startsWith(u"INSERT") ||
                                                    r.text.startsWith(u"DELETE"); },
                  Tds::Response().Done(1));
        server.On(QStringLiteral("SELECT CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS nvarchar(4000));"),
                  Tds::Response().ResultSet({Tds::Column::NVarChar(QStringLiteral("path"), 4000).Nullable()},
                                            {{"/var/opt/mssql/backup"}}));
        server.On([](const Tds::Request& r) { return r.text.startsWith(u"BACKUP DATABASE [tgt]"); }, Tds::Response().Done());
    }

    // An open comparison that compared once (dbo.A differs in one row), whose source then answers
    // the same rows to every later read and whose target is the TDS test server.
    std::unique_ptr<ComparisonViewModel> Compared(SqlSignIn signIn = SqlSignIn::Windows)
    {
        using namespace Rowsmith::Testing;
        // Every case starts from sides with nothing left to answer.
        sql->source = ScriptedConnection(QStringLiteral("source"), sql->log);
        sql->target = ScriptedConnection(QStringLiteral("target"), sql->log);
        OneRowDiffers();
        auto vm = std::make_unique<ComparisonViewModel>(services, Saved(signIn));
        vm->UseClock(*clock);
        Run(vm->CompareAsync({}));
        EXPECT_EQ(vm->Tables().Count(), 1);
        for (int i = 0; i < 8; ++i)
            sql->source.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"x")}), Row({Int(2), Text(u"y")})});
        sql->open = [this](const SqlTarget& side) -> std::unique_ptr<Rowsmith::RowConnection> {
            if (onOpen)
                onOpen(side);
            if (side.Database != u"tgt")
                return nullptr;
            return std::make_unique<Rowsmith::SqlRowConnection>(Rowsmith::Testing::OpenTo(server));
        };
        return vm;
    }

    // The requests of one kind the target server saw, their texts in order.
    QStringList Sent(Tds::Request::Kind kind) const
    {
        QStringList texts;
        for (const auto& r : server.Requests())
            if (r.kind == kind)
                texts.append(r.text);
        return texts;
    }
    // How many batches and calls the target server saw that start with the text.
    int SentStarting(const char* start) const
    {
        int count = 0;
        for (const auto& r : server.Requests())
            if ((r.kind == Tds::Request::Kind::Batch || r.kind == Tds::Request::Kind::Rpc) &&
                r.text.startsWith(QString::fromLatin1(start)))
                ++count;
        return count;
    }

    // The sync dialog's user: confirms with the given changes, or closes it.
    void Confirm(std::function<void(SyncChoicesViewModel&)> choose = {})
    {
        windows.OnSync = [this, choose](SyncChoicesViewModel* choices) {
            shown = choices->Title() + u'|' + choices->Detail() + u'|' + choices->ScriptName();
            if (choose)
                choose(*choices);
            choices->Confirm();
        };
    }

    Tds::TdsTestServer server;
    std::unique_ptr<FakeClock> clock;
    std::function<void(const SqlTarget&)> onOpen;
    QString shown;
};

} // namespace Tessary::Tests::Comparison
