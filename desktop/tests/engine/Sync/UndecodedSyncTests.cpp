#include "engine/RowComparer.h"
#include "engine/RowsmithException.h"
#include "engine/SqlRowConnection.h"
#include "engine/Sync/DataSync.h"

#include "engine/QStringPrinting.h"
#include "engine/Sync/SyncTesting.h"
#include "engine/Sync/TdsTarget.h"

#include <gtest/gtest.h>

// Text the client can not decode from a double-byte code page, end to end over the TDS test
// server: the compare keeps different bytes apart, and the sync refuses to write such a value.
using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
namespace Tds = Tessary::Tests::Tds;

namespace {

struct CodePageCase {
    const char* Name;
    Tds::Collation Collation;
    QByteArray Valid;
    // Two lone bytes the page leaves undefined, and two lead bytes cut off at the end.
    QByteArray Lone[2];
    QByteArray Lead[2];
};

void PrintTo(const CodePageCase& c, std::ostream* out) { *out << c.Name; }

std::vector<CodePageCase> Cases()
{
    return {
        {"cp932", Tds::Collation::JapaneseCiAs(), "\x93\xfa\x96\x7b", {"\x80", "\xa0"}, {"\x81", "\x93"}},
        {"cp936", Tds::Collation::ChinesePrcCiAs(), "\xd6\xd0\xce\xc4", {"\xff", "\x81\x7f"}, {"\x81", "\xb0"}},
        {"cp949", Tds::Collation::KoreanWansungCiAs(), "\xc7\xd1\xb1\xb9", {"\x80", "\xff"}, {"\x81", "\xb0"}},
        {"cp950", Tds::Collation::ChineseTaiwanStrokeCiAs(), "\xa4\xa4\xa4\xe5", {"\xff", "\xfe"}, {"\xa4", "\xa5"}},
    };
}

Tessary::Sql::Schema::TableInfo Names(const char* codeType, const char* noteType)
{
    return Table(S("dbo"), S("Names"),
                 {Column(S("Id"), S("int"), false), Column(S("Code"), S(codeType)), Column(S("Note"), S(noteType))});
}

bool IsSelect(const Tds::Request& r) { return r.text.startsWith(QLatin1String("SELECT")); }

struct Servers {
    Tds::TdsTestServer source, target;

    void Answer(std::vector<Tds::Column> columns, std::vector<Tds::Row> sourceRows, std::vector<Tds::Row> targetRows)
    {
        source.On(IsSelect, Tds::Response().ResultSet(columns, std::move(sourceRows)));
        target.On(IsSelect, Tds::Response().ResultSet(columns, std::move(targetRows)));
    }
    // The sync of the pair: the message it fails with, none when it is written.
    std::optional<QString> Sync(const TablePair& pair, RecordingWriter& writer)
    {
        SqlRowConnection from(OpenTo(source)), to(OpenTo(target));
        try {
            DataSync::WriteAsync({pair}, Database(S("tgt"), {pair.Target}), from, to, SyncOptions{}, SyncHeader{}, writer, {});
        } catch (const RowsmithException& e) {
            return e.Message();
        }
        return std::nullopt;
    }
};

class UndecodedSync : public ::testing::TestWithParam<CodePageCase> {};

} // namespace

TEST_P(UndecodedSync, DifferentUndefinedBytesAreDifferentAndTheSyncWritesNone)
{
    const CodePageCase& c = GetParam();
    const TablePair pair = SamePair(Names("varchar(10)", "nvarchar(10)"), {S("Id")});
    const auto bytes = [](const QByteArray& b) { return Tds::Value::Bytes(b); };
    Servers servers;
    servers.Answer({Tds::Column::Int(S("Id")), Tds::Column::VarChar(S("Code"), 10, c.Collation).Nullable(),
                    Tds::Column::NVarChar(S("Note"), 10).Nullable()},
                   {{1, bytes("x" + c.Lone[0]), u"n"}, {2, bytes("x" + c.Lead[0]), u"n"}, {3, bytes(c.Valid), u"n"}},
                   {{1, bytes("x" + c.Lone[1]), u"n"}, {2, bytes("x" + c.Lead[1]), u"n"}, {3, bytes(c.Valid), u"n"}});

    {
        SqlRowConnection from(OpenTo(servers.source)), to(OpenTo(servers.target));
        const TableComparison result = RowComparer::CompareTableAsync(pair, from, to, std::nullopt, 10, nullptr, {});
        EXPECT_FALSE(result.Error) << result.Error.value_or(QString()).toStdString();
        EXPECT_EQ(result.Different, 2) << "a lossy decode would read both sides' values alike";
        EXPECT_EQ(result.Same, 1);
        ASSERT_EQ(result.Rows.size(), 2);
        EXPECT_EQ(result.Rows[0].Columns, QStringList({S("Code")}));
        EXPECT_EQ(result.Rows[1].Columns, QStringList({S("Code")}));
    }

    RecordingWriter writer;
    EXPECT_EQ(servers.Sync(pair, writer),
              S("dbo.Names holds bytes in column Code that its code page does not define, so no sync was made: such a "
                "value can not be written without changing it."));
    EXPECT_TRUE(writer.Calls.isEmpty()) << "nothing reaches the writer";
}

INSTANTIATE_TEST_SUITE_P(CodePages, UndecodedSync, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(UndecodedSyncTest, EveryStatementThatWouldWriteSuchAValueIsRefused)
{
    const Tds::Collation japanese = Tds::Collation::JapaneseCiAs();
    const auto bytes = [](const char* b) { return Tds::Value::Bytes(QByteArray(b)); };
    const std::vector<Tds::Column> columns = {Tds::Column::Int(S("Id")), Tds::Column::VarChar(S("Code"), 10, japanese),
                                              Tds::Column::NVarChar(S("Note"), 10).Nullable()};
    const QString lone = QString(QChar(0xDC80));
    struct Case {
        const char* Name;
        std::vector<Tds::Row> Source, Target;
        bool Refused;
    };
    const std::vector<Case> cases = {
        {"a key condition of a DELETE", {}, {{1, bytes("k\x80"), u"n"}}, true},
        {"the values of an INSERT", {{1, bytes("k\x80"), u"n"}}, {}, true},
        {"a key condition of an UPDATE", {{1, bytes("k\x80"), u"new"}}, {{1, bytes("k\x80"), u"old"}}, true},
        {"an UPDATE's new value in another column", {{1, bytes("k"), u"n"}}, {{1, bytes("k"), u"o"}}, false},
        {"a lone surrogate in nvarchar, which is the data itself", {{1, bytes("k"), Tds::Value(QStringLiteral("a") + lone)}},
         {{1, bytes("k"), u"b"}}, false},
    };
    for (const Case& c : cases) {
        Servers servers;
        servers.Answer(columns, c.Source, c.Target);
        const TablePair pair = SamePair(Names("varchar(10)", "nvarchar(10)"), {S("Code")});
        RecordingWriter writer;
        const std::optional<QString> failure = servers.Sync(pair, writer);
        if (c.Refused) {
            EXPECT_TRUE(failure && failure->contains(S("column Code"))) << c.Name << ": " << failure.value_or(S("written")).toStdString();
            EXPECT_TRUE(writer.Calls.isEmpty()) << c.Name;
        } else {
            EXPECT_FALSE(failure) << c.Name << ": " << failure->toStdString();
            EXPECT_TRUE(writer.Calls.filter(S("statement UPDATE")).size() == 1) << c.Name;
        }
    }
}
