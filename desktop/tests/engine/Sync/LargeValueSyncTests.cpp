#include "engine/RowQuery.h"
#include "engine/RowsmithException.h"
#include "engine/SqlRowConnection.h"
#include "engine/Sync/ScriptWriter.h"
#include "engine/Sync/SyncSpool.h"

#include "engine/QStringPrinting.h"
#include "engine/Sync/SyncFixture.h"
#include "engine/Sync/TdsTarget.h"

#include <gtest/gtest.h>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
namespace Tds = Tessary::Tests::Tds;

namespace {

// Hands every statement on as its whole text: the writer as it was before statements came in parts.
class WholeText : public ISyncWriter {
public:
    explicit WholeText(ISyncWriter& inner) : m_inner(inner) {}
    void BeginAsync(const SyncHeader& header, Tessary::Platform::Core::CancellationToken token) override { m_inner.BeginAsync(header, token); }
    void CommentAsync(const QString& text, Tessary::Platform::Core::CancellationToken token) override { m_inner.CommentAsync(text, token); }
    void StatementAsync(const QString& sql, Tessary::Platform::Core::CancellationToken token) override { m_inner.StatementAsync(sql, token); }
    void EndAsync(Tessary::Platform::Core::CancellationToken token) override { m_inner.EndAsync(token); }

private:
    ISyncWriter& m_inner;
};

// What reached the writer in parts: "text <n chars>" and "bytes <n>" per part, statement by statement.
class PartsRecorder : public RecordingWriter {
public:
    QStringList Parts;
    QList<QByteArray> Values;
    void StatementPartsAsync(const SyncStatement& statement, Tessary::Platform::Core::CancellationToken token) override
    {
        for (const SyncStatement::Part& part : statement.Parts()) {
            Parts.append(part.IsBytes ? S("bytes %1").arg(part.Bytes.size()) : S("text ") + part.Text);
            if (part.IsBytes)
                Values.append(part.Bytes);
        }
        StatementAsync(statement.Text(), token);
    }
};

QByteArray Value(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

Tessary::Sql::Schema::TableInfo Files()
{
    return Table(S("dbo"), S("Files"),
                 {Column(S("Id"), S("int"), false), Column(S("Content"), S("varbinary(max)")), Column(S("Thumb"), S("varbinary(max)")),
                  Column(S("Name"), S("nvarchar(50)"))},
                 {Index(S("PK_Files"), {S("Id")}, true)});
}

QString Script(const QList<DataRow>& source, const QList<DataRow>& target, bool inParts)
{
    Sides sides;
    sides.Answer(source, target);
    StringWriter text;
    ScriptWriter script(text, 1000);
    WholeText whole(script);
    ISyncWriter& writer = inParts ? static_cast<ISyncWriter&>(script) : whole;
    DataSync::WriteAsync({SamePair(Files(), {S("Id")})}, Database(S("tgt"), {Files()}), sides.source, sides.target, SyncOptions{},
                         SyncHeader{}, writer, {});
    return text.Text;
}

} // namespace

// Large values reach the script as streamed digits; the script must read exactly as when every
// statement was one text, batch breaks included.
TEST(LargeValueSyncTest, AScriptWithValuesInPartsReadsAsOneWrittenWhole)
{
    const DataValue none;
    const qsizetype large = SyncStatement::LargeBytes;
    struct Case {
        const char* name;
        QList<DataRow> source, target;
    };
    const QList<Case> cases = {
        {"insert of one large value", {Row({Int(1), Value(large + 1, 1), none, Text(u"a")})}, {}},
        {"values either side of the threshold and NULL",
         {Row({Int(1), Value(large - 1, 2), Value(large, 3), none}), Row({Int(2), none, Value(0, 4), Text(u"")})},
         {}},
        {"update of a large value, the old one short",
         {Row({Int(1), Value(3 * large + 5, 5), Bytes({1}), Text(u"same")})},
         {Row({Int(1), Bytes({1, 2}), Bytes({1}), Text(u"same")})}},
        {"update of two large values with a delete and an insert",
         {Row({Int(2), Value(large, 6), Value(large + 2, 7), Text(u"b")}), Row({Int(3), Value(large * 2, 8), none, Text(u"c ")})},
         {Row({Int(1), none, none, none}), Row({Int(2), Value(large, 9), Value(large + 2, 7), Text(u"b")})}},
        // Two statements of 2.2 million characters cross the 4-million-character batch size.
        {"statements that fill a batch",
         {Row({Int(1), Value(1'100'000, 10), none, none}), Row({Int(2), Value(1'100'000, 11), none, none})},
         {}},
    };
    for (const Case& c : cases) {
        const QString whole = Script(c.source, c.target, false);
        const QString parts = Script(c.source, c.target, true);
        EXPECT_EQ(parts.size(), whole.size()) << c.name;
        EXPECT_TRUE(parts == whole) << c.name;
        EXPECT_TRUE(whole.contains(S("0x"))) << c.name;
    }
    const QString one = Script({cases.last().source[0]}, {}, true);
    const QString two = Script(cases.last().source, {}, true);
    EXPECT_EQ(two.count(S("\r\nGO\r\n")), one.count(S("\r\nGO\r\n")) + 1) << "the second INSERT starts a batch of its own";
}

TEST(LargeValueSyncTest, TheSpoolKeepsALargeValueAsBytesAndHandsOnTheSameStatement)
{
    const QByteArray big = Value(SyncStatement::LargeBytes + 70'000, 3); // across the spool's buffer
    SyncStatement statement(S("UPDATE t SET [b] = "));
    statement.AppendBytes(big);
    statement.Append(S(", [s] = "));
    statement.AppendBytes(QByteArray("\x01\xAB", 2));
    statement.Append(S(" WHERE [n] = N'ü€';"));
    ASSERT_EQ(statement.Parts().size(), 3);
    EXPECT_EQ(statement.Size(), statement.Text().size());
    EXPECT_EQ(statement.Outline(), S("UPDATE t SET [b] = 0x, [s] = 0x01AB WHERE [n] = N'ü€';"));

    DataSync::SyncSpool spool;
    spool.CommentAsync(S("dbo.T"), {});
    spool.StatementPartsAsync(statement, {});
    spool.StatementPartsAsync(SyncStatement(S("DELETE 1;")), {});
    spool.StatementAsync(S("DELETE 2;"), {});
    PartsRecorder recorder;
    spool.ReplayAsync(recorder, nullptr, {});

    EXPECT_EQ(recorder.Parts, QStringList({S("text UPDATE t SET [b] = "), S("bytes %1").arg(big.size()),
                                           S("text , [s] = 0x01AB WHERE [n] = N'ü€';")}));
    ASSERT_EQ(recorder.Values.size(), 1);
    EXPECT_TRUE(recorder.Values[0] == big);
    ASSERT_EQ(recorder.Calls.size(), 4);
    EXPECT_EQ(recorder.Calls[0], S("comment dbo.T"));
    EXPECT_TRUE(recorder.Calls[1] == S("statement ") + statement.Text());
    EXPECT_EQ(recorder.Calls.mid(2), QStringList({S("statement DELETE 1;"), S("statement DELETE 2;")}));
}

TEST(LargeValueSyncTest, TheStatementSizeCheckRefusesOnlyPastTheLimitAndNamesTheLargestValue)
{
    const TablePair pair = SamePair(Files(), {S("Id")});
    const QList<ValueKind> kinds = {ValueKind::Integer, ValueKind::Binary, ValueKind::Binary, ValueKind::Text};
    const DataRow row = Row({Int(7), Value(10, 1), Value(300, 2), Text(u"name")});
    const QList<int> all = {0, 1, 2, 3};
    EXPECT_NO_THROW(DataSync::CheckStatementSize(pair, kinds, row, all, 5'000, 0));
    EXPECT_NO_THROW(DataSync::CheckStatementSize(pair, kinds, row, all, 5'000, 10'000));
    try {
        DataSync::CheckStatementSize(pair, kinds, row, all, 5'001, 10'000);
        ADD_FAILURE() << "a statement past the limit went through";
    } catch (const DataSync::StatementSizeException& e) {
        EXPECT_EQ(e.Message(), S("dbo.Files can not be synced live, so nothing was changed: a row's value in Thumb makes a "
                                 "statement of 10002 bytes, more than the 10000 bytes SQL Server takes in one batch at the target "
                                 "connection's packet size."));
    }
}

// The target runs at the smallest packet size, 512 bytes, so one batch holds 65,536 × 504 bytes
// less the request's headers: a value of 8.25 MB makes an INSERT past it.
TEST(LargeValueSyncTest, ALiveSyncPastTheBatchLimitIsRefusedBeforeAnythingReachesTheTarget)
{
    Tds::ServerOptions options;
    options.packetSize = 512;
    Tds::TdsTestServer server(options);
    const TablePair pair = SamePair(Files(), {S("Id")});
    server.On(RowQuery::Select(pair, true, std::nullopt),
              Tds::Response().ResultSet({Tds::Column::Int(S("Id")), Tds::Column::VarBinary(S("Content"), Tds::Column::Max).Nullable(),
                                         Tds::Column::VarBinary(S("Thumb"), Tds::Column::Max).Nullable(),
                                         Tds::Column::NVarChar(S("Name"), 50).Nullable()},
                                        {}));
    SqlRowConnection target(OpenTo(server));
    ASSERT_EQ(target.Client()->PacketSize(), 512);
    const qint64 limit = 65'536LL * 504 - 22;
    const qsizetype size = (limit - 100) / 4; // two UTF-16 digits a byte: just past the limit with the rest of the INSERT
    Sides sides;
    sides.source.Answer({Row({Int(1), Value(size, 1), Value(10, 2), Text(u"big")})});
    const auto before = server.Requests().size();
    try {
        DataSync::RunAsync({pair}, Database(S("tgt"), {Files()}), sides.source, target, SyncOptions{}, SyncHeader{}, nullptr, {});
        ADD_FAILURE() << "the sync went through";
    } catch (const RowsmithException& e) {
        EXPECT_TRUE(e.Message().startsWith(S("dbo.Files can not be synced live, so nothing was changed: a row's value in Content "
                                             "makes a statement of 31.5 MB, more than the 31.5 MB SQL Server takes")))
            << e.Message().toStdString();
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().text, RowQuery::Select(pair, true, std::nullopt)) << "only the target's rows were read";
}
