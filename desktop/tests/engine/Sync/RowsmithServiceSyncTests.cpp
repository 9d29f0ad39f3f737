#include "engine/RowsmithException.h"
#include "engine/RowsmithService.h"
#include "engine/SqlRowConnection.h"
#include "platform/core/Exceptions.h"

#include "engine/QStringPrinting.h"
#include "support/engine/FakeSql.h"
#include "support/engine/ScriptedRows.h"
#include "engine/Sync/SyncTesting.h"
#include "engine/Sync/TdsTarget.h"
#include "support/engine/ValueBuilders.h"
#include "support/common/TemporaryFolder.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
namespace Tds = Tessary::Tests::Tds;
using Tessary::Platform::Core::IOException;
using Tessary::Sql::SqlTarget;
using Tessary::Tests::TemporaryFolder;

namespace {

// The target connection of a live run: a real client connection to the TDS test server, whose
// close lands in the log like the scripted ones.
class Client : public SqlRowConnection {
public:
    Client(std::unique_ptr<Tessary::Platform::SqlClient::SqlConnection> c, std::shared_ptr<ScriptLog> log)
        : SqlRowConnection(std::move(c)), m_log(std::move(log)) {}
    ~Client() override { m_log->Add(S("close tgt")); }

private:
    std::shared_ptr<ScriptLog> m_log;
};

DataMatch Match()
{
    DataMatch match;
    match.Source = SqlTarget{S("ssrv"), S("src"), Tessary::Sql::SqlSignIn::Windows, false, {}};
    match.Target = SqlTarget{S("tsrv"), S("tgt"), Tessary::Sql::SqlSignIn::Windows, false, {}};
    match.TargetSchema = Database(S("tgt"), {Keyed(S("A"))});
    match.Tables.Pairs = {SamePair(Keyed(S("A")), {S("Id")})};
    return match;
}

const QDateTime Made(QDate(2024, 5, 1), QTime(12, 30), QTimeZone(7200));
const QStringList Opened{S("open src"), S("open tgt"), S("close tgt"), S("close src")};

class RowsmithServiceSyncTest : public ::testing::Test {
protected:
    // The opens and closes of connections, in order.
    QStringList Opens() const
    {
        QStringList events;
        for (const QString& e : sql->log->Events)
            if (e.startsWith(u"open ") || e.startsWith(u"close "))
                events.append(e);
        return events;
    }

    std::shared_ptr<FakeSql> sql = std::make_shared<FakeSql>();
    RowsmithService service{sql};
    DataMatch match = Match();
    TemporaryFolder folder;
};

TEST_F(RowsmithServiceSyncTest, ThePreviewKeepsAtMostTheLimitButCountsEveryChange)
{
    const auto answer = [&] { sql->source.Answer({Row({Int(1), Text(u"x")})}); };
    answer();
    const ScriptPreview whole = service.PreviewScriptAsync(match, std::nullopt, {}, Made, 1'000'000, {});
    EXPECT_FALSE(whole.Cut);
    EXPECT_TRUE(whole.Text.startsWith(S("-- Tessary Rowsmith sync script\r\n-- Makes tgt on tsrv match src on ssrv.\r\n")));
    EXPECT_TRUE(whole.Text.contains(S("INSERT INTO [dbo].[A] ([Id], [Title])\r\nVALUES (1, N'x');")));
    EXPECT_EQ(whole.Summary.Changes(), 1);
    EXPECT_EQ(Opens(), Opened);

    const auto length = static_cast<qint32>(whole.Text.size());
    const struct { qint32 limit; qsizetype kept; bool cut; } cases[] = {{length, length, false}, {length - 1, length - 1, true}, {0, 0, true}, {-5, 0, true}};
    for (const auto& c : cases) {
        answer();
        const ScriptPreview preview = service.PreviewScriptAsync(match, std::nullopt, {}, Made, c.limit, {});
        EXPECT_EQ(preview.Text, whole.Text.left(c.kept)) << c.limit;
        EXPECT_EQ(preview.Cut, c.cut) << c.limit;
        EXPECT_EQ(preview.Summary, whole.Summary) << c.limit;
    }
}

TEST_F(RowsmithServiceSyncTest, AScriptFileIsReplacedOnlyByACompleteScript)
{
    const QString path = folder.Write(S("sync.sql"), "old");
    sql->source.Answer(Failing({}, 0, S("Invalid column name 'Title'.")));
    EXPECT_THROW(service.WriteScriptAsync(match, std::nullopt, {}, path, Made, {}), RowsmithException);
    EXPECT_EQ(folder.Entries(), QStringList({S("sync.sql")}));
    EXPECT_EQ(folder.Read(S("sync.sql")), QByteArray("old"));
    EXPECT_EQ(Opens(), Opened);

    sql->source.Answer({Row({Int(1), Text(u"é")})});
    const SyncSummary summary = service.WriteScriptAsync(match, std::nullopt, {}, path, Made, {});
    EXPECT_EQ(summary.Changes(), 1);
    EXPECT_EQ(folder.Entries(), QStringList({S("sync.sql")}));
    const QByteArray text = folder.Read(S("sync.sql"));
    EXPECT_TRUE(text.startsWith("-- Tessary Rowsmith sync script\r\n"));
    EXPECT_TRUE(text.contains("VALUES (1, N'\xC3\xA9');"));
    EXPECT_TRUE(text.endsWith("END;\r\nGO\r\n"));
}

TEST_F(RowsmithServiceSyncTest, WhileTheScriptIsWrittenItLivesInATemporaryFileBesideTheChosenOne)
{
    const QString path = folder.Write(S("sync.sql"), "old");
    const QRegularExpression temporary(S("^sync\\.sql\\.[0-9a-f]{32}\\.tmp$"));
    QStringList during;
    SyncOptions options;
    options.Progress = [&](const SyncProgress&) { during = folder.Entries(); };
    sql->source.Answer({Row({Int(1), Text(u"x")})});
    service.WriteScriptAsync(match, std::nullopt, options, path, Made, {});
    ASSERT_EQ(during.size(), 2) << during.join(u' ').toStdString();
    EXPECT_EQ(during.front(), S("sync.sql"));
    EXPECT_TRUE(temporary.match(during.back()).hasMatch()) << during.back().toStdString();
    EXPECT_EQ(folder.Entries(), QStringList({S("sync.sql")}));
    EXPECT_NE(folder.Read(S("sync.sql")), QByteArray("old"));
}

TEST_F(RowsmithServiceSyncTest, AScriptFileInAFolderThatCanNotExistFailsBeforeAnythingIsOpened)
{
    folder.Write(S("file"), "x");
    EXPECT_THROW(service.WriteScriptAsync(match, std::nullopt, {}, folder.File(S("file/sync.sql")), Made, {}), IOException);
    EXPECT_THROW(service.RunAsync(match, std::nullopt, {}, Made, folder.File(S("file/sync.sql")), {}), IOException);
    EXPECT_TRUE(sql->log->Events.isEmpty());
    EXPECT_EQ(folder.Entries(), QStringList({S("file")}));
}

TEST_F(RowsmithServiceSyncTest, AScriptThatCanNotBeMovedIntoPlaceFailsAndLeavesNoTemporaryFile)
{
    QDir(folder.Path()).mkdir(S("taken.sql"));
    EXPECT_THROW(service.WriteScriptAsync(match, std::nullopt, {}, folder.File(S("taken.sql")), Made, {}), IOException);
    EXPECT_EQ(folder.Entries(), QStringList({S("taken.sql")}));
}

TEST_F(RowsmithServiceSyncTest, RelativeScriptPathsAreMadeAbsoluteAgainstTheCurrentFolder)
{
    const QString old = QDir::currentPath();
    QDir::setCurrent(folder.Path());
    service.WriteScriptAsync(match, std::nullopt, {}, S("sub/../rel.sql"), Made, {});
    QDir::setCurrent(old);
    EXPECT_EQ(folder.Entries(), QStringList({S("rel.sql")}));
}

TEST_F(RowsmithServiceSyncTest, TwoPairsWithOneTargetTableAreRefusedBeforeAnythingIsOpened)
{
    TablePair upper = match.Tables.Pairs.front();
    upper.Source.Name = S("a");
    match.Tables.Pairs.append(upper);
    EXPECT_THROW(service.PreviewScriptAsync(match, std::nullopt, {}, Made, 100, {}), RowsmithException);
    EXPECT_THROW(service.RunAsync(match, std::nullopt, {}, Made, folder.File(S("kept.sql")), {}), RowsmithException);
    EXPECT_TRUE(sql->log->Events.isEmpty());
    EXPECT_TRUE(folder.Entries().isEmpty());
}

TEST_F(RowsmithServiceSyncTest, BackUpRefusesAzureSqlDatabaseWithoutOpeningAnything)
{
    Tessary::Sql::Schema::ServerInfo azure;
    azure.EngineEdition = 5;
    match.TargetSchema.ServerInfo = azure;
    EXPECT_FALSE(RowsmithService::CanBackUp(match));
    try {
        service.BackUpTargetAsync(match, Made, {});
        FAIL() << "no failure";
    } catch (const RowsmithException& e) {
        EXPECT_EQ(e.Message(), S("tgt is on Azure SQL, which keeps its own point-in-time backups, so Tessary does not back it up."));
    }
    EXPECT_TRUE(sql->log->Events.isEmpty());

    match.TargetSchema.ServerInfo.reset();
    EXPECT_TRUE(RowsmithService::CanBackUp(match));
    match.Target.Server = S("x.DATABASE.windows.net");
    EXPECT_FALSE(RowsmithService::CanBackUp(match));
    azure.EngineEdition = 3;
    match.TargetSchema.ServerInfo = azure;
    EXPECT_TRUE(RowsmithService::CanBackUp(match));
}

TEST_F(RowsmithServiceSyncTest, TheHeaderCopiesTheSidesAsTheyStand)
{
    match.Source.Server = S(" ssrv ");
    EXPECT_EQ(RowsmithService::Header(match, Made), (SyncHeader{S(" ssrv "), S("src"), S("tsrv"), S("tgt"), Made}));
}

// Live runs: the target is the TDS test server, which answers the compare's SELECT with its rows.
class RowsmithServiceRunTest : public RowsmithServiceSyncTest {
protected:
    void SetUp() override
    {
        sql->open = [this](const SqlTarget& side) -> std::unique_ptr<RowConnection> {
            if (side.Database != u"tgt")
                return nullptr;
            return std::make_unique<Client>(OpenTo(server), sql->log);
        };
        server.On([](const Tds::Request& r) { return r.text.startsWith(u"SELECT"); },
                  Tds::Response().ResultSet({Tds::Column::Int(S("Id")), Tds::Column::NVarChar(S("Title"), 50).Nullable()},
                                            {{2, "old"}}));
        server.On([](const Tds::Request& r) { return r.text.startsWith(u"INSERT") || r.text.startsWith(u"DELETE"); },
                  Tds::Response().Done(1));
        sql->source.Answer({Row({Int(1), Text(u"new")})});
    }

    QStringList Transactions() const
    {
        QStringList texts;
        for (const auto& r : server.Requests())
            if (r.kind == Tds::Request::Kind::Transaction)
                texts.append(r.text);
        return texts;
    }

    Tds::TdsTestServer server;
};

TEST_F(RowsmithServiceRunTest, ARunWithoutAKeepPathChangesTheTargetAndKeepsNoScript)
{
    const SyncSummary summary = service.RunAsync(match, std::nullopt, {}, Made, std::nullopt, {});
    EXPECT_EQ(summary.Tables, QList<TableSync>({TableSync{S("dbo.A"), 1, 0, 1, 0}}));
    EXPECT_FALSE(summary.KeptScript);
    EXPECT_EQ(Transactions(), QStringList({S("BEGIN"), S("COMMIT")}));
    EXPECT_EQ(Opens(), Opened);
    // One batch in the transaction; comments never reach the server.
    QStringList batches;
    for (const auto& r : server.Requests())
        if (r.kind == Tds::Request::Kind::Batch && !r.text.startsWith(u"SELECT"))
            batches.append(r.text);
    batches = batches.mid(batches.indexOf(S("SET XACT_ABORT ON; SET NOCOUNT ON;")));
    EXPECT_EQ(batches, QStringList({S("SET XACT_ABORT ON; SET NOCOUNT ON;"),
                                    S("DELETE FROM [dbo].[A]\r\nWHERE [Id] = 2;\nINSERT INTO [dbo].[A] ([Id], [Title])\r\nVALUES (1, N'new');")}));
}

TEST_F(RowsmithServiceRunTest, AKeptScriptIsMovedIntoPlaceAfterTheCommit)
{
    const QString path = folder.File(S("kept.sql"));
    const SyncSummary summary = service.RunAsync(match, std::nullopt, {}, Made, path, {});
    EXPECT_EQ(summary.KeptScript, QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(folder.Entries(), QStringList({S("kept.sql")}));
    EXPECT_TRUE(folder.Read(S("kept.sql")).contains("DELETE FROM [dbo].[A]\r\nWHERE [Id] = 2;"));
    EXPECT_EQ(Transactions(), QStringList({S("BEGIN"), S("COMMIT")}));
}

TEST_F(RowsmithServiceRunTest, AKeptScriptThatCanNotBeMovedIsANoteOnACommittedRun)
{
    QDir(folder.Path()).mkdir(S("kept.sql"));
    const QString full = QFileInfo(folder.File(S("kept.sql"))).absoluteFilePath();
    const SyncSummary summary = service.RunAsync(match, std::nullopt, {}, Made, full, {});
    EXPECT_FALSE(summary.KeptScript);
    ASSERT_EQ(summary.Notes.size(), 1);
    EXPECT_TRUE(summary.Notes.front().startsWith(S("The sync ran, but its script could not be kept in ") + full + S(": ")));
    EXPECT_EQ(summary.Changes(), 2);
    EXPECT_EQ(Transactions(), QStringList({S("BEGIN"), S("COMMIT")}));
    EXPECT_EQ(folder.Entries(), QStringList({S("kept.sql")}));
}

TEST_F(RowsmithServiceRunTest, AFailedRunIsRolledBackAndLeavesNoScriptBehind)
{
    server.On([](const Tds::Request& r) { return r.text.startsWith(u"DELETE"); },
              Tds::Response().Error(547, S("The DELETE statement conflicted with the REFERENCE constraint."), 16).Done(0, Tds::DoneStatus::Error));
    EXPECT_THROW(service.RunAsync(match, std::nullopt, {}, Made, folder.File(S("kept.sql")), {}), RowsmithException);
    EXPECT_TRUE(folder.Entries().isEmpty());
    EXPECT_EQ(Transactions(), QStringList({S("BEGIN"), S("ROLLBACK")}));
    EXPECT_EQ(Opens(), Opened);
}

TEST_F(RowsmithServiceRunTest, AStatementTheScriptRefusesNeverReachesTheTarget)
{
    for (auto* pair : {&match.Tables.Pairs.front()}) {
        pair->Target.Name = S("A\r\nGO\r\n");
        pair->Source.Name = S("A\r\nGO\r\n");
    }
    try {
        service.RunAsync(match, std::nullopt, {}, Made, folder.File(S("kept.sql")), {});
        FAIL() << "no failure";
    } catch (const RowsmithException& e) {
        EXPECT_TRUE(e.Message().startsWith(S("A name holds a line that reads GO")));
    }
    for (const auto& r : server.Requests())
        EXPECT_FALSE(r.text.startsWith(u"DELETE") || r.text.startsWith(u"INSERT")) << r.text.toStdString();
    EXPECT_EQ(Transactions(), QStringList({S("BEGIN"), S("ROLLBACK")}));
    EXPECT_TRUE(folder.Entries().isEmpty());

    // Without a kept script the same names run straight on the target.
    sql->source.Answer({Row({Int(1), Text(u"new")})});
    EXPECT_EQ(service.RunAsync(match, std::nullopt, {}, Made, std::nullopt, {}).Changes(), 2);
}

} // namespace

namespace {

TEST_F(RowsmithServiceRunTest, ABackUpOpensOnlyTheTargetAndGivesWhereTheFileWent)
{
    server.On(S("SELECT CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS nvarchar(4000));"),
              Tds::Response().ResultSet({Tds::Column::NVarChar(S("path"), 4000).Nullable()}, {{"/var/opt/mssql/backup"}}));
    server.On([](const Tds::Request& r) { return r.text.startsWith(u"BACKUP DATABASE [tgt]"); }, Tds::Response().Done());
    EXPECT_EQ(service.BackUpTargetAsync(match, Made, {}), S("/var/opt/mssql/backup/tgt-20240501-103000.bak"));
    EXPECT_EQ(Opens(), QStringList({S("open tgt"), S("close tgt")}));
}

} // namespace
