#include "engine/RowsmithService.h"
#include "platform/core/Exceptions.h"

#include "engine/SchemaBuilders.h"
#include "engine/ScriptedRows.h"

#include "engine/QStringPrinting.h"

#include <gtest/gtest.h>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
using Tessary::Platform::Core::ArgumentException;
using Tessary::Platform::Core::CancellationToken;
using Tessary::Platform::Core::CancellationTokenSource;
using Tessary::Platform::Core::InvalidOperationException;
using Tessary::Platform::Core::OperationCanceledException;
using Tessary::Sql::SqlTarget;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// Scripted schemas and sides; every open, close and schema read lands in the log.
class FakeSql : public RowsmithSql {
public:
    std::shared_ptr<ScriptLog> log = std::make_shared<ScriptLog>();
    ScriptedConnection source{S("source"), log};
    ScriptedConnection target{S("target"), log};
    QStringList failOpen;
    std::function<void(const SqlTarget&)> onSchema;

    Tessary::Sql::Schema::DatabaseSchema ReadSchemaAsync(const SqlTarget& t, CancellationToken token) override
    {
        log->Events.append(S("schema ") + t.Database);
        if (onSchema)
            onSchema(t);
        Tessary::Platform::Core::ThrowIfCancellationRequested(token);
        return Database(t.Database, {Keyed(S("A")), Keyed(S("B"))});
    }

    std::unique_ptr<RowConnection> OpenAsync(const SqlTarget& t, CancellationToken) override
    {
        log->Events.append(S("open ") + t.Database);
        if (failOpen.contains(t.Database))
            throw InvalidOperationException(S("Can not open ") + t.Database + u'.');
        return std::make_unique<Side>(t.Database == u"src" ? source : target, log, t.Database);
    }

private:
    class Side : public RowConnection {
    public:
        Side(ScriptedConnection& inner, std::shared_ptr<ScriptLog> log, QString name)
            : m_inner(inner), m_log(std::move(log)), m_name(std::move(name)) {}
        ~Side() override { m_log->Events.append(S("close ") + m_name); }
        std::unique_ptr<RowCommand> CreateCommand(const QString& text) override { return m_inner.CreateCommand(text); }

    private:
        ScriptedConnection& m_inner;
        std::shared_ptr<ScriptLog> m_log;
        QString m_name;
    };
};

SqlTarget Target(const char* database) { return SqlTarget{S("server"), S(database), Tessary::Sql::SqlSignIn::Windows, false, {}}; }

TEST(RowsmithServiceTest, MatchReadsSourceThenTargetAndPairs)
{
    auto sql = std::make_shared<FakeSql>();
    RowsmithService service(sql);
    const DataMatch match = service.MatchAsync(Target("src"), Target("tgt"), {}, {});
    EXPECT_EQ(sql->log->Events, QStringList({S("schema src"), S("schema tgt")}));
    EXPECT_EQ(match.Source, Target("src"));
    EXPECT_EQ(match.Tables.Source, S("src"));
    EXPECT_EQ(match.Tables.Pairs.size(), 2);
}

TEST(RowsmithServiceTest, CancelledWhileReadingTheSourceSchemaReadsNoTarget)
{
    auto sql = std::make_shared<FakeSql>();
    CancellationTokenSource cancel;
    sql->onSchema = [&](const SqlTarget&) { cancel.request_stop(); };
    EXPECT_THROW(RowsmithService(sql).MatchAsync(Target("src"), Target("tgt"), {}, cancel.get_token()), OperationCanceledException);
    EXPECT_EQ(sql->log->Events, QStringList({S("schema src")}));
}

TEST(RowsmithServiceTest, CompareOpensSourceFirstAndClosesTargetFirst)
{
    auto sql = std::make_shared<FakeSql>();
    RowsmithService service(sql);
    const DataMatch match = service.MatchAsync(Target("src"), Target("tgt"), {}, {});
    sql->log->Events.clear();
    QList<CompareProgress> progress;
    const auto result = service.CompareAsync(match, QStringList({S("dbo.b")}), {}, [&](const CompareProgress& p) { progress.append(p); }, {});
    ASSERT_EQ(result.Tables.size(), 1);
    EXPECT_EQ(result.Tables[0].Table, S("dbo.B"));
    EXPECT_EQ(progress.size(), 1);
    EXPECT_EQ(sql->log->Events.first(2), QStringList({S("open src"), S("open tgt")}));
    EXPECT_EQ(sql->log->Events.last(2), QStringList({S("close tgt"), S("close src")}));

    sql->log->Events.clear();
    EXPECT_EQ(service.CompareAsync(match, std::nullopt, {}, nullptr, {}).Tables.size(), 2);
}

TEST(RowsmithServiceTest, UnknownTableFailsBeforeAnyConnection)
{
    auto sql = std::make_shared<FakeSql>();
    RowsmithService service(sql);
    const DataMatch match = service.MatchAsync(Target("src"), Target("tgt"), {}, {});
    sql->log->Events.clear();
    EXPECT_THROW(service.CompareAsync(match, QStringList({S("dbo.Nope")}), {}, nullptr, {}), ArgumentException);
    EXPECT_THROW(service.ReadRowsAsync(match, S("dbo.Nope"), {RowState::Different}, 0, 10, std::nullopt, {}), ArgumentException);
    EXPECT_TRUE(sql->log->Events.isEmpty());
}

TEST(RowsmithServiceTest, ConnectionsCloseOnEveryPath)
{
    auto sql = std::make_shared<FakeSql>();
    RowsmithService service(sql);
    const DataMatch match = service.MatchAsync(Target("src"), Target("tgt"), {}, {});

    sql->log->Events.clear();
    sql->failOpen = {S("tgt")};
    EXPECT_THROW(service.CompareAsync(match, std::nullopt, {}, nullptr, {}), InvalidOperationException);
    EXPECT_EQ(sql->log->Events, QStringList({S("open src"), S("open tgt"), S("close src")}));

    sql->log->Events.clear();
    sql->failOpen = {S("src")};
    EXPECT_THROW(service.ReadRowsAsync(match, S("dbo.A"), {RowState::Same}, 0, 5, std::nullopt, {}), InvalidOperationException);
    EXPECT_EQ(sql->log->Events, QStringList({S("open src")}));

    sql->log->Events.clear();
    sql->failOpen.clear();
    CancellationTokenSource cancel;
    EXPECT_THROW(service.CompareAsync(match, std::nullopt, {}, [&](const CompareProgress&) { cancel.request_stop(); }, cancel.get_token()),
                 OperationCanceledException);
    EXPECT_EQ(sql->log->Events.last(2), QStringList({S("close tgt"), S("close src")}));
}

TEST(RowsmithServiceTest, PagesClampSkipAndTake)
{
    auto sql = std::make_shared<FakeSql>();
    RowsmithService service(sql);
    const DataMatch match = service.MatchAsync(Target("src"), Target("tgt"), {}, {});
    const auto rows = [] {
        QList<DataRow> rows;
        for (qint64 id = 1; id <= 3; ++id)
            rows.append(Row({id, QStringLiteral("x")}));
        return rows;
    };
    sql->source.Answer(rows());
    sql->target.Answer(QList<DataRow>{});
    const RowPage page = service.ReadRowsAsync(match, S("DBO.A"), {RowState::OnlyInSource}, -5, 0, std::nullopt, {});
    ASSERT_EQ(page.Rows.size(), 1);
    EXPECT_EQ(std::get<qint64>(page.Rows[0].Key[0]), 1);
    EXPECT_TRUE(page.More);
    EXPECT_EQ(page.Table, S("dbo.A"));
    EXPECT_EQ(sql->log->Events.last(2), QStringList({S("close tgt"), S("close src")}));
}

} // namespace
