#include "engine/RowsmithService.h"
#include "platform/core/Exceptions.h"

#include "support/engine/SchemaBuilders.h"
#include "support/engine/FakeSql.h"
#include "support/engine/ScriptedRows.h"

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

// Scripted schemas and sides, each database with the tables A and B.
std::shared_ptr<FakeSql> MakeSql()
{
    auto sql = std::make_shared<FakeSql>();
    sql->schema = [](const SqlTarget& t) { return Database(t.Database, {Keyed(S("A")), Keyed(S("B"))}); };
    return sql;
}

SqlTarget Target(const char* database) { return SqlTarget{S("server"), S(database), Tessary::Sql::SqlSignIn::Windows, false, {}}; }

TEST(RowsmithServiceTest, MatchReadsSourceThenTargetAndPairs)
{
    auto sql = MakeSql();
    RowsmithService service(sql);
    const DataMatch match = service.MatchAsync(Target("src"), Target("tgt"), {}, {});
    EXPECT_EQ(sql->log->Events, QStringList({S("schema src"), S("schema tgt")}));
    EXPECT_EQ(match.Source, Target("src"));
    EXPECT_EQ(match.Tables.Source, S("src"));
    EXPECT_EQ(match.Tables.Pairs.size(), 2);
}

TEST(RowsmithServiceTest, CancelledWhileReadingTheSourceSchemaReadsNoTarget)
{
    auto sql = MakeSql();
    CancellationTokenSource cancel;
    sql->onSchema = [&](const SqlTarget&) { cancel.request_stop(); };
    EXPECT_THROW(RowsmithService(sql).MatchAsync(Target("src"), Target("tgt"), {}, cancel.get_token()), OperationCanceledException);
    EXPECT_EQ(sql->log->Events, QStringList({S("schema src")}));
}

TEST(RowsmithServiceTest, CompareOpensSourceFirstAndClosesTargetFirst)
{
    auto sql = MakeSql();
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
    auto sql = MakeSql();
    RowsmithService service(sql);
    const DataMatch match = service.MatchAsync(Target("src"), Target("tgt"), {}, {});
    sql->log->Events.clear();
    EXPECT_THROW(service.CompareAsync(match, QStringList({S("dbo.Nope")}), {}, nullptr, {}), ArgumentException);
    EXPECT_THROW(service.ReadRowsAsync(match, S("dbo.Nope"), {RowState::Different}, 0, 10, std::nullopt, {}), ArgumentException);
    EXPECT_TRUE(sql->log->Events.isEmpty());
}

TEST(RowsmithServiceTest, ConnectionsCloseOnEveryPath)
{
    auto sql = MakeSql();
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
    auto sql = MakeSql();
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
