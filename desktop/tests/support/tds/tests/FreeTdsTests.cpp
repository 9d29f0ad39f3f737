#include "FreeTdsClient.h"

#include <gtest/gtest.h>

using namespace Tessary::Tests::Tds;

namespace {

TdsTestServer& TypedServer(TdsTestServer& server)
{
    server.On("SELECT ints", Response().ResultSet(
        {Column::Int("i"), Column::BigInt("b"), Column::SmallInt("s"), Column::TinyInt("t"), Column::Bit("bit"),
         Column::Int("n").Nullable(), Column::Decimal("d", 18, 2), Column::Numeric("big", 38, 0), Column::Float("f"),
         Column::Real("r"), Column::Money("m"), Column::SmallMoney("sm")},
        {{2147483647, -5000000000LL, -32768, 255, true, nullptr, "-12345.67", "99999999999999999999999999999999999999",
          1.5, 0.25, "922337203685477.5807", "-214748.3648"},
         {-2147483647 - 1, 0, 0, 0, false, 7, "0.01", "-1", -2.0, 0.0, "-0.0001", "0"}}));
    server.On("SELECT texts", Response().ResultSet(
        {Column::NVarChar("nv", 10), Column::NChar("nc", 4), Column::VarChar("v", 10),
         Column::VarChar("cy", 10, Collation::CyrillicGeneralCiAs()), Column::VarChar("u8", 20, Collation::Latin1General100CiAsScUtf8()),
         Column::VarBinary("vb", 4), Column::Binary("b", 3)},
        {{u"héllo€", "ab", "caf\xc3\xa9", u"привет", u"日本", Value::Bytes("\x01\xff"), Value::Bytes("\x0a")},
         {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}}));
    server.On("SELECT plp", Response()
        .Plp({3, false})
        .ResultSet({Column::NVarChar("max", Column::Max), Column::VarBinary("bmax", Column::Max), Column::Xml("x"),
                    Column::VarChar("vmax", Column::Max)},
                   {{QString(3000, 'z'), Value::Bytes("AAA"), "<a>€</a>", "plain"},
                    {nullptr, nullptr, nullptr, nullptr}}));
    server.On("SELECT legacy", Response().ResultSet(
        {Column::Text("t"), Column::NText("nt"), Column::Image("img"),
         Column::Udt("h", "hierarchyid", "Microsoft.SqlServer.Types.SqlHierarchyId, Microsoft.SqlServer.Types")},
        {{"caf\xc3\xa9", u"ünï", Value::Bytes("\x01\x02"), Value::Bytes("\x58")}, {nullptr, nullptr, nullptr, nullptr}}));
    server.On("SELECT variants", Response().ResultSet(
        {Column::Variant("v").Nullable()},
        {{Value::Variant(Column::Int("x"), 42)}, {Value::Variant(Column::NVarChar("x", 10), "txt")},
         {Value::Variant(Column::Decimal("x", 10, 3), "1.5")}, {nullptr}}));
    return server;
}

} // namespace

TEST(FreeTdsReadsTypes, TsqlGivesTheValuesOfEveryType)
{
    TdsTestServer server;
    TypedServer(server);
    const auto run = RunTsql(server, "SELECT ints\ngo\nSELECT texts\ngo\nSELECT plp\ngo\nSELECT legacy\ngo\nSELECT variants\ngo\nexit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QStringList expected = {
        "i\tb\ts\tt\tbit\tn\td\tbig\tf\tr\tm\tsm",
        "2147483647\t-5000000000\t-32768\t255\t1\tNULL\t-12345.67\t99999999999999999999999999999999999999\t1.5\t0.25\t922337203685477.5807\t-214748.3648",
        "-2147483648\t0\t0\t0\t0\t7\t0.01\t-1\t-2\t0\t-0.0001\t0.0000",
        "(2 rows affected)",
        "nv\tnc\tv\tcy\tu8\tvb\tb",
        "héllo€\tab  \tcafé\tпривет\t日本\t01ff\t0a0000",
        "NULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL",
        "(2 rows affected)",
        "max\tbmax\tx\tvmax",
        QString(3000, 'z') + "\t414141\t<a>€</a>\tplain",
        "NULL\tNULL\tNULL\tNULL",
        "(2 rows affected)",
        "t\tnt\timg\th", "café\tünï\t0102", // tsql prints nothing for a CLR type; the NULL row after it proves the stream stayed aligned
        "NULL\tNULL\tNULL\tNULL", "(2 rows affected)",
        "v", "42", "txt", "1.500", "NULL",
        "(4 rows affected)",
    };
    const QStringList lines = TsqlLines(run.output);
    ASSERT_EQ(lines.size(), expected.size()) << [&] { QStringList l; for (auto& x : lines) l << x.left(80); return l.join("\n").toStdString(); }();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
}

TEST(FreeTdsLogin, AWrongPasswordIsRefusedWithError18456)
{
    TdsTestServer server;
    const auto run = RunTsql(server, "exit\n", {}, "tester", "wrong");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains("Msg 18456 (severity 14, state 1)")) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("Login failed for user 'tester'.")) << run.output.toStdString();
    ASSERT_EQ(server.Logins().size(), 1u);
    EXPECT_FALSE(server.Logins()[0].accepted);
    EXPECT_EQ(server.Logins()[0].password, "wrong");
}

TEST(FreeTdsLogin, TheLoginCarriesTheClientsFieldsAndTheBatchIsRecorded)
{
    ServerOptions options;
    options.encryption = Encryption::NotSupported;
    TdsTestServer server(options);
    server.AddLogin("second", "other pw");
    server.On("SELECT 1", Response().ResultSet({Column::Int("x")}, {{1}}));
    const auto run = RunTsql(server, "SELECT 1\ngo\nexit\n", {}, "second", "other pw");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    ASSERT_EQ(server.Logins().size(), 1u);
    const LoginRecord login = server.Logins()[0];
    EXPECT_TRUE(login.accepted);
    EXPECT_EQ(login.userName, "second");
    EXPECT_EQ(login.tdsVersion, 0x74000004u);
    EXPECT_FALSE(login.encrypted);
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().kind, Request::Kind::Batch);
    EXPECT_EQ(requests.back().text.trimmed(), "SELECT 1");
}

TEST(FreeTdsMessages, ErrorsInfosAndUnansweredBatchesReachTheClient)
{
    TdsTestServer server;
    server.On("SELECT broken", Response()
        .Columns({Column::Int("x")})
        .Row({1})
        .Error(8134, "Divide by zero error encountered.", 16, 1)
        .Done(1, DoneStatus::Error));
    server.On("PRINT 'hi'", Response().Info(0, "hi").Done());
    const auto run = RunTsql(server, "SELECT broken\ngo\nPRINT 'hi'\ngo\nSELECT nothing\ngo\nexit\n");
    EXPECT_TRUE(run.output.contains("Msg 8134 (severity 16, state 1)")) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("Divide by zero error encountered."));
    EXPECT_TRUE(run.output.contains("hi"));
    EXPECT_TRUE(run.output.contains("Msg 50000 (severity 16, state 1)"));
    EXPECT_TRUE(run.output.contains("The test server has no answer for: SELECT nothing"));
}

struct EncryptionCase {
    const char* name;
    const char* config;
    Encryption server;
    Encryption client;
    bool loginEncrypted;
    bool sessionEncrypted;
};

class FreeTdsEncryption : public testing::TestWithParam<EncryptionCase> {};

TEST_P(FreeTdsEncryption, ReadsResultsOverTheNegotiatedEncryption)
{
    const auto& c = GetParam();
    ServerOptions options;
    options.encryption = c.server;
    TdsTestServer server(options);
    server.On("SELECT 1", Response().ResultSet({Column::NVarChar("x", 20)}, {{u"encrypted ✓"}}));
    const auto run = RunTsql(server, "SELECT 1\ngo\nexit\n", c.config);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(TsqlLines(run.output), (QStringList{"x", "encrypted ✓", "(1 row affected)"}));
    ASSERT_EQ(server.Logins().size(), 1u);
    EXPECT_EQ(server.Logins()[0].clientEncryption, c.client);
    EXPECT_EQ(server.Logins()[0].encrypted, c.loginEncrypted);
    EXPECT_EQ(server.Logins()[0].sessionEncrypted, c.sessionEncrypted);
}

INSTANTIATE_TEST_SUITE_P(Cases, FreeTdsEncryption, testing::Values(
    EncryptionCase{"ClientOff", "  encryption = off\n", Encryption::Off, Encryption::NotSupported, false, false},
    EncryptionCase{"ClientRequestServerOff", "  encryption = request\n", Encryption::Off, Encryption::Off, true, false},
    EncryptionCase{"ClientRequestServerForced", "  encryption = request\n", Encryption::On, Encryption::Off, true, true},
    EncryptionCase{"ClientRequireServerOff", "  encryption = require\n", Encryption::Off, Encryption::On, true, true},
    EncryptionCase{"ClientRequireServerRequired", "  encryption = require\n", Encryption::Required, Encryption::On, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FreeTdsCertificate, TheServerCertificateVerifiesAgainstTheTestCa)
{
    ServerOptions options;
    options.encryption = Encryption::Required;
    TdsTestServer server(options);
    server.On("SELECT 1", Response().ResultSet({Column::Int("x")}, {{1}}));
    const auto run = RunTsql(server, "SELECT 1\ngo\nexit\n",
                             QString("  encryption = require\n  ca file = %1\n").arg(server.CaFile()));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(TsqlLines(run.output), (QStringList{"x", "1", "(1 row affected)"}));
}

TEST(FreeTdsCertificate, ACertificateForAnotherNameIsRefused)
{
    ServerOptions options;
    options.encryption = Encryption::Required;
    options.certificateNames = {"db.other.example"};
    TdsTestServer server(options);
    const auto run = RunTsql(server, "exit\n", QString("  encryption = require\n  ca file = %1\n").arg(server.CaFile()));
    EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(server.Logins().empty());
}

struct ShapingCase {
    const char* name;
    std::optional<int> packetSize;
    WriteShaping writes;
    int plpChunk;
};

class FreeTdsShaping : public testing::TestWithParam<ShapingCase> {};

TEST_P(FreeTdsShaping, SmallPacketsSplitWritesAndOddChunksGiveTheSameText)
{
    const auto& c = GetParam();
    ServerOptions options;
    options.packetSize = c.packetSize;
    options.writes = c.writes;
    TdsTestServer server(options);
    std::vector<Row> rows;
    QStringList expected = {"k\ttext\tlong"};
    for (int i = 0; i < 40; ++i) {
        const QString text = QString("ü%1€").arg(i).repeated(i % 7 + 1);
        rows.push_back({i, text, text.repeated(30)});
        expected << QString("%1\t%2\t%3").arg(i).arg(text, text.repeated(30));
    }
    expected << "(40 rows affected)";
    server.On("SELECT shaped", Response()
        .Plp({c.plpChunk, c.plpChunk % 2 == 1})
        .ResultSet({Column::Int("k"), Column::NVarChar("text", 100), Column::NVarChar("long", Column::Max)}, rows));
    const auto run = RunTsql(server, "SELECT shaped\ngo\nexit\n", "  encryption = require\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(TsqlLines(run.output), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FreeTdsShaping, testing::Values(
    ShapingCase{"Packets512", 512, {}, 0},
    ShapingCase{"SevenByteWrites", std::nullopt, {7, 0}, 0},
    ShapingCase{"SlowWrites", 1024, {1500, 2}, 0},
    ShapingCase{"OddPlpChunksOfUnknownLength", std::nullopt, {}, 3},
    ShapingCase{"TwoBytePlpChunksInSmallPackets", 600, {}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FreeBcp, QueryoutReadsAGeneratedTableOfMixedTypes)
{
    TdsTestServer server;
    const int count = 5000;
    const std::vector<Column> columns = {Column::Int("id"), Column::NVarChar("name", 50), Column::Decimal("amount", 18, 2),
                                         Column::DateTime2("at", 7), Column::VarBinary("tag", 16),
                                         Column::Int("maybe").Nullable()};
    server.On("SELECT * FROM mixed", Response().GeneratedResultSet(columns, count, [](std::uint64_t i, RowWriter& row) {
        row.Int(static_cast<std::int64_t>(i));
        row.Text(QString("name %1").arg(i));
        row.Decimal(static_cast<std::int64_t>(i) * 125 - 1000);
        row.DateTime2(738945 + static_cast<std::int64_t>(i % 365), 10'000'000LL * 3600 + 1);
        const char tag[2] = {static_cast<char>(i & 0xFF), static_cast<char>(0xAB)};
        row.Bytes(tag, 2);
        if (i % 2)
            row.Null();
        else
            row.Int(-static_cast<std::int64_t>(i));
    }));
    // freebcp asks for the metadata first, as SQL Server answers FMTONLY: columns, no rows.
    server.On("SET FMTONLY ON SELECT * FROM mixed SET FMTONLY OFF", Response().Columns(columns).Done(0));
    const auto run = RunFreeBcp(server, "SELECT * FROM mixed", "  encryption = require\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QStringList lines = run.file.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), count) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QString("%1 rows copied").arg(count))) << run.output.toStdString();
    EXPECT_EQ(lines[0], "0|name 0|-10.00|2024-03-01 01:00:00.000|00ab|0");
    EXPECT_EQ(lines[1], "1|name 1|-8.75|2024-03-02 01:00:00.000|01ab|");
    EXPECT_EQ(lines[4999], "4999|name 4999|6238.75|2024-11-10 01:00:00.000|87ab|");
}

TEST(FreeBcp, TemporalTypesKeepTheirDatesAndTimes)
{
    TdsTestServer server;
    const std::vector<Column> columns = {Column::Date("d"), Column::Time("t", 7), Column::DateTime2("dt2", 3),
                                         Column::DateTimeOffset("dto", 7), Column::DateTime("dt"),
                                         Column::SmallDateTime("sdt"), Column::UniqueIdentifier("g")};
    const std::vector<Row> rows = {
        {"2024-02-29", "13:45:01.1234567", "9999-12-31 23:59:59.997", "2024-02-29 23:30:00.25 +02:00",
         "1753-01-01 00:00:00.003", "2079-06-06 23:59", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
        {"0001-01-01", "00:00:00", "0001-01-01 00:00:00", "2024-01-01 00:30:00 -05:30", "2000-01-01 23:59:59.997",
         "1900-01-01 00:00", "00000000-0000-0000-0000-000000000001"}};
    server.On("SELECT * FROM temporal", Response().ResultSet(columns, rows));
    server.On("SET FMTONLY ON SELECT * FROM temporal SET FMTONLY OFF", Response().Columns(columns).Done(0));
    const auto run = RunFreeBcp(server, "SELECT * FROM temporal");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    // freebcp shows milliseconds and the offset's local time; the codec tests check the full precision.
    EXPECT_EQ(run.file.split('\n', Qt::SkipEmptyParts), (QStringList{
        "2024-02-29 00:00:00.000|1900-01-01 13:45:01.123|9999-12-31 23:59:59.997|2024-02-29 23:30:00.250|"
        "1753-01-01 00:00:00.003|2079-06-06 23:59:00.000|6F9619FF-8B86-D011-B42D-00C04FC964FF",
        "1-01-01 00:00:00.000|1900-01-01 00:00:00.000|1-01-01 00:00:00.000|2024-01-01 00:30:00.000|"
        "2000-01-01 23:59:59.997|1900-01-01 00:00:00.000|00000000-0000-0000-0000-000000000001"}));
}

TEST(FreeTdsRows, NbcRowsAndRowsMixInOneResultSet)
{
    TdsTestServer server;
    server.On("SELECT mixed", Response()
        .Columns({Column::Int("a").Nullable(), Column::NVarChar("b", 10), Column::Decimal("c", 9, 3)})
        .NbcRow({nullptr, "x", nullptr})
        .Row({1, nullptr, "2.5"})
        .NbcRow({2, "y", "-0.001"})
        .NbcRow({nullptr, nullptr, nullptr})
        .Done(4));
    const auto run = RunTsql(server, "SELECT mixed\ngo\nexit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(TsqlLines(run.output), (QStringList{"a\tb\tc", "NULL\tx\tNULL", "1\tNULL\t2.500", "2\ty\t-0.001",
                                                  "NULL\tNULL\tNULL", "(4 rows affected)"}));
}

TEST(FreeTdsRouting, TheClientFollowsTheRouteToTheSecondInstance)
{
    TdsTestServer target;
    target.On("SELECT @@SERVERNAME", Response().ResultSet({Column::NVarChar("name", 20)}, {{"routed"}}));
    ServerOptions options;
    options.routeTo = std::pair{QString("127.0.0.1"), target.Port()};
    TdsTestServer gateway(options);
    const auto run = RunTsql(gateway, "SELECT @@SERVERNAME\ngo\nexit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(TsqlLines(run.output), (QStringList{"name", "routed", "(1 row affected)"}));
    EXPECT_EQ(gateway.Logins().size(), 1u);
    EXPECT_EQ(target.Logins().size(), 1u);
}

TEST(FreeTdsRows, AProcedureCallGivesItsRowsAndReturnStatus)
{
    TdsTestServer server;
    server.On("EXEC dbo.p", Response()
        .Columns({Column::Int("x")})
        .Row({5})
        .DoneInProc(1)
        .ReturnStatus(7)
        .DoneProc()
        .Done());
    const auto run = RunTsql(server, "EXEC dbo.p\ngo\nexit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(TsqlLines(run.output), (QStringList{"x", "5", "(1 row affected)", "(return status = 7)"}));
}
