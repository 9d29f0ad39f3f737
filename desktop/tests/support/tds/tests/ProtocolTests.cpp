#include "RawClient.h"

#include "support/tds/TdsTestServer.h"
#include "support/tds/Wire.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace Tessary::Tests::Tds;

namespace {

constexpr std::uint8_t NotSupported = 0x02;

// A raw client signed in over clear text.
struct Connected {
    explicit Connected(const TdsTestServer& server, std::uint32_t packetSize = 4096) : client(server.Port())
    {
        client.PreLogin(NotSupported);
        login = Tokens(client.Login("tester", "Pa55word!", {}, packetSize));
    }
    std::vector<RawToken> Run(PacketType type, const QByteArray& payload)
    {
        client.Send(type, payload);
        const auto answer = client.Receive();
        if (!answer)
            throw std::runtime_error("connection closed");
        return Tokens(*answer);
    }
    std::vector<RawToken> Batch(const QString& text, std::uint64_t descriptor = 0)
    {
        return Run(PacketType::SqlBatch, RawClient::Batch(text, descriptor));
    }
    RawClient client;
    std::vector<RawToken> login;
};

std::uint64_t Descriptor(const QByteArray& value)
{
    WireReader r(value, 0);
    return r.U64();
}

const RawToken* Find(const std::vector<RawToken>& tokens, std::uint8_t type, std::uint8_t envType = 0)
{
    for (const auto& t : tokens)
        if (t.type == type && (type != 0xE3 || t.envType == envType))
            return &t;
    return nullptr;
}

QString Utf16(const QByteArray& bytes)
{
    WireReader r(bytes, 0);
    return r.Utf16(static_cast<int>(bytes.size() / 2));
}

} // namespace

TEST(Login, TheAnswerCarriesDatabaseCollationPacketSizeAndLoginAckThenAFinalDone)
{
    TdsTestServer server;
    Connected c(server, 8000);
    ASSERT_FALSE(c.login.empty());
    const RawToken* db = Find(c.login, 0xE3, 1);
    ASSERT_TRUE(db);
    EXPECT_EQ(Utf16(db->newValue), "appdb");
    const RawToken* collation = Find(c.login, 0xE3, 7);
    ASSERT_TRUE(collation);
    EXPECT_EQ(collation->newValue.toHex(), "0904d00034");
    const RawToken* size = Find(c.login, 0xE3, 4);
    ASSERT_TRUE(size);
    EXPECT_EQ(Utf16(size->newValue), "8000");
    const RawToken* ack = Find(c.login, 0xAD);
    ASSERT_TRUE(ack);
    // interface 1, TDS 7.4 big-endian, "Microsoft SQL Server", version 16.0.4135
    EXPECT_EQ(ack->body.mid(2, 5).toHex(), "0174000004");
    EXPECT_EQ(ack->body.right(4).toHex(), "10001027");
    EXPECT_EQ(c.login.back().type, 0xFD);
    EXPECT_EQ(c.login.back().status, 0);
}

TEST(Login, SmallPacketSizesCutEveryResponse)
{
    ServerOptions options;
    options.packetSize = 512;
    TdsTestServer server(options);
    std::vector<Row> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({i, QString(30, QChar('a' + i % 26))});
    server.On("SELECT many", Response().ResultSet({Column::Int("i"), Column::NVarChar("s", 40)}, rows));
    Connected c(server, 32767);
    EXPECT_EQ(Utf16(Find(c.login, 0xE3, 4)->newValue), "512");
    const auto tokens = c.Batch("SELECT many");
    ASSERT_EQ(tokens.size(), 202u);
    EXPECT_EQ(tokens[200].values, (std::vector<QString>{"199", QString(30, QChar('a' + 199 % 26))}));
    EXPECT_GT(c.client.LastPacketSizes().size(), 20u);
    for (int size : c.client.LastPacketSizes())
        EXPECT_LE(size, 512);
}

TEST(Transactions, BeginCommitAndRollbackCarryTheSessionsDescriptors)
{
    TdsTestServer server;
    server.On("UPDATE t SET x = 1", Response().Done(3));
    Connected c(server);

    const auto begin = c.Run(PacketType::TransactionManager, RawClient::TmRequest(5, 0));
    const RawToken* began = Find(begin, 0xE3, 8);
    ASSERT_TRUE(began);
    ASSERT_EQ(began->newValue.size(), 8);
    EXPECT_TRUE(began->oldValue.isEmpty());
    const std::uint64_t d = Descriptor(began->newValue);

    const auto update = c.Batch("UPDATE t SET x = 1", d);
    EXPECT_EQ(update.back().count, 3u);
    EXPECT_EQ(server.Requests().back().transactionDescriptor, d);

    const auto commit = c.Run(PacketType::TransactionManager, RawClient::TmRequest(7, d, true));
    const RawToken* committed = Find(commit, 0xE3, 9);
    ASSERT_TRUE(committed);
    EXPECT_TRUE(committed->newValue.isEmpty());
    EXPECT_EQ(Descriptor(committed->oldValue), d);
    const RawToken* next = Find(commit, 0xE3, 8);
    ASSERT_TRUE(next) << "commit with fBeginXact starts the next transaction";
    const std::uint64_t d2 = Descriptor(next->newValue);
    EXPECT_NE(d2, d);

    const auto stale = c.Batch("UPDATE t SET x = 1", d);
    ASSERT_TRUE(Find(stale, 0xAA));
    EXPECT_EQ(Find(stale, 0xAA)->number, 3989);

    const auto rollback = c.Run(PacketType::TransactionManager, RawClient::TmRequest(8, d2));
    ASSERT_TRUE(Find(rollback, 0xE3, 10));
    EXPECT_EQ(Descriptor(Find(rollback, 0xE3, 10)->oldValue), d2);

    const auto nothing = c.Run(PacketType::TransactionManager, RawClient::TmRequest(8, 0));
    ASSERT_TRUE(Find(nothing, 0xAA));
    EXPECT_EQ(Find(nothing, 0xAA)->number, 3903);
}

TEST(Transactions, AServerSideRollbackEndsTheTransactionAndItsDescriptorGoesStale)
{
    TdsTestServer server;
    server.On("INSERT dup", Response()
        .Error(2627, "Violation of PRIMARY KEY constraint 'PK_t'. Cannot insert duplicate key in object 'dbo.t'.", 14)
        .RollbackTransaction()
        .Done({}, DoneStatus::Error));
    server.On("SELECT 1", Response().ResultSet({Column::Int("x")}, {{1}}));
    Connected c(server);
    const std::uint64_t d = Descriptor(Find(c.Run(PacketType::TransactionManager, RawClient::TmRequest(5, 0)), 0xE3, 8)->newValue);
    const auto failed = c.Batch("INSERT dup", d);
    ASSERT_TRUE(Find(failed, 0xE3, 10));
    EXPECT_EQ(Descriptor(Find(failed, 0xE3, 10)->oldValue), d);
    EXPECT_EQ(failed.back().status & DoneStatus::Error, DoneStatus::Error);
    const auto after = c.Batch("SELECT 1", d);
    ASSERT_TRUE(Find(after, 0xAA));
    EXPECT_EQ(Find(after, 0xAA)->number, 3989);
    EXPECT_EQ(c.Batch("SELECT 1", 0)[1].values, std::vector<QString>{"1"});
}

TEST(Rpc, SpExecuteSqlParametersAreDecodedAndTheAnswerEndsWithDoneProc)
{
    TdsTestServer server;
    server.On([](const Request& r) -> std::optional<Response> {
        if (r.procedure != "sp_executesql" || r.parameters.size() != 3)
            return std::nullopt;
        return Response().ResultSet({Column::NVarChar("echo", 50)}, {{r.parameters[2].value}}).ReturnStatus(0);
    });
    Connected c(server);
    const auto tokens = c.Run(PacketType::Rpc, RawClient::ExecuteSql("SELECT @p0", "@p0 nvarchar(50)", {QString::fromUtf16(u"wörld")}));
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[1].values, std::vector<QString>{QString::fromUtf16(u"wörld")});
    EXPECT_EQ(tokens[2].type, 0xFF);
    EXPECT_EQ(tokens[2].status, DoneStatus::More | DoneStatus::Count);
    EXPECT_EQ(tokens[3].type, 0x79);
    EXPECT_EQ(tokens[4].type, 0xFE);
    EXPECT_EQ(tokens[4].status, 0);
    const Request r = server.Requests().back();
    EXPECT_EQ(r.kind, Request::Kind::Rpc);
    EXPECT_EQ(r.text, "SELECT @p0");
    EXPECT_EQ(r.parameters[1].name, "");
    EXPECT_EQ(r.parameters[2].name, "@p0");
    EXPECT_EQ(r.parameters[2].type, TdsType::NVarChar);
}

TEST(Responses, DoneMoreIsSetOnAllButTheLastDone)
{
    TdsTestServer server;
    server.On("two", Response()
        .ResultSet({Column::Int("a")}, {{1}})
        .ResultSet({Column::Int("b").Nullable()}, {{nullptr}, {2}})
        .Done(5));
    Connected c(server);
    const auto t = c.Batch("two");
    std::vector<std::pair<std::uint16_t, std::uint64_t>> dones;
    for (const auto& token : t)
        if (token.type == 0xFD)
            dones.push_back({token.status, token.count});
    using namespace DoneStatus;
    EXPECT_EQ(dones, (std::vector<std::pair<std::uint16_t, std::uint64_t>>{{More | Count, 1}, {More | Count, 2}, {Count, 5}}));
    EXPECT_EQ(t[4].values, std::vector<QString>{"NULL"});
}

TEST(Responses, TheAddedFinalDoneCarriesTheErrorOfAnUnfinishedStatement)
{
    TdsTestServer server;
    server.On("bad", Response().Columns({Column::Int("x")}).Row({1}).Error(245, "Conversion failed when converting the "
                                                                            "varchar value 'x' to data type int."));
    server.On("fine", Response().Error(1, "before").Done(0));
    Connected c(server);
    const auto bad = c.Batch("bad");
    EXPECT_EQ(bad[2].type, 0xAA);
    EXPECT_EQ(bad.back().type, 0xFD);
    EXPECT_EQ(bad.back().status, DoneStatus::Error);
    EXPECT_EQ(c.Batch("fine").back().status, DoneStatus::Count) << "an explicit DONE keeps its own status";
}

struct AttentionCase {
    const char* name;
    bool separateAck;
};

class Attention : public testing::TestWithParam<AttentionCase> {};

TEST_P(Attention, AnAttentionDuringAPauseCutsTheResponseShortWithAnAcknowledgement)
{
    ServerOptions options;
    options.attentionAckSeparate = GetParam().separateAck;
    TdsTestServer server(options);
    server.On("WAITFOR", Response().Columns({Column::Int("x")}).Row({1}).Pause(20000).Row({2}).Done(2));
    Connected c(server);
    const auto started = std::chrono::steady_clock::now();
    c.client.Send(PacketType::SqlBatch, RawClient::Batch("WAITFOR"));
    ASSERT_TRUE(server.WaitForRequests(1));
    c.client.Send(PacketType::Attention, {});
    std::vector<RawToken> all;
    while (all.empty() || all.back().type != 0xFD || !(all.back().status & DoneStatus::Attention)) {
        const auto message = c.client.Receive();
        ASSERT_TRUE(message);
        for (auto& t : Tokens(*message))
            all.push_back(t);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[1].values, std::vector<QString>{"1"});
    for (const auto& t : all)
        EXPECT_TRUE(t.values != std::vector<QString>{"2"}) << "a row after the attention";
    EXPECT_EQ(server.Requests().back().kind, Request::Kind::Attention);
    const auto again = c.Batch("SELECT nothing");
    EXPECT_EQ(Find(again, 0xAA)->number, 50000) << "the connection serves the next request";
}

INSTANTIATE_TEST_SUITE_P(Ack, Attention, testing::Values(AttentionCase{"InTheCutMessage", false},
                                                          AttentionCase{"InAMessageOfItsOwn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AttentionTiming, AnAttentionSentWithTheRequestOrAfterTheResponseIsAcknowledged)
{
    TdsTestServer server;
    server.On("SELECT 1", Response().ResultSet({Column::Int("x")}, {{1}}));
    Connected c(server);
    // Both packets in one TCP write: the server sees the attention before it starts answering.
    WireWriter both;
    for (const auto& [type, payload] : {std::pair{PacketType::SqlBatch, RawClient::Batch("SELECT 1")},
                                        std::pair{PacketType::Attention, QByteArray()}}) {
        both.U8(static_cast<std::uint8_t>(type));
        both.U8(1);
        both.U16Be(static_cast<std::uint16_t>(payload.size() + 8));
        both.U32(0);
        both.Raw(payload);
    }
    c.client.SendRaw(both.Bytes());
    auto tokens = Tokens(*c.client.Receive());
    ASSERT_FALSE(tokens.empty());
    if (!(tokens.back().status & DoneStatus::Attention)) // the answer raced ahead; the ack follows on its own
        tokens = Tokens(*c.client.Receive());
    EXPECT_EQ(tokens.back().status, DoneStatus::Attention);

    // After a complete response, the attention still gets its acknowledgement.
    EXPECT_EQ(c.Batch("SELECT 1")[1].values, std::vector<QString>{"1"});
    const auto late = c.Run(PacketType::Attention, {});
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].status, DoneStatus::Attention);
}

TEST(Generated, AMillionRowTableStopsOnAttentionWithoutSendingTheRest)
{
    TdsTestServer server;
    server.On("SELECT big", Response().GeneratedResultSet({Column::Int("k"), Column::NVarChar("s", 10)}, 1'000'000,
                                                         [](std::uint64_t i, RowWriter& row) {
                                                             row.Int(static_cast<std::int64_t>(i));
                                                             row.Text(QStringLiteral("row"));
                                                         }));
    Connected c(server);
    c.client.Send(PacketType::SqlBatch, RawClient::Batch("SELECT big"));
    ASSERT_TRUE(server.WaitForRequests(1));
    c.client.Send(PacketType::Attention, {});
    std::vector<RawToken> all;
    while (all.empty() || !(all.back().type == 0xFD && (all.back().status & DoneStatus::Attention))) {
        const auto message = c.client.Receive();
        ASSERT_TRUE(message);
        for (auto& t : Tokens(*message))
            all.push_back(std::move(t));
    }
    ASSERT_GT(all.size(), 2u);
    EXPECT_LT(all.size(), 1'000'000u);
    for (std::size_t i = 1; i + 1 < all.size(); ++i)
        ASSERT_EQ(all[i].values, (std::vector<QString>{QString::number(i - 1), "row"}));
}

TEST(Generated, TheGeneratedRowsMatchTheirIndexesToTheLast)
{
    TdsTestServer server;
    server.On("SELECT big", Response().GeneratedResultSet({Column::Int("k"), Column::Int("n").Nullable()}, 100'000,
                                                         [](std::uint64_t i, RowWriter& row) {
                                                             row.Int(static_cast<std::int64_t>(i));
                                                             if (i % 3 == 0)
                                                                 row.Null();
                                                             else
                                                                 row.Add(Value(-static_cast<std::int64_t>(i)));
                                                         }));
    Connected c(server);
    const auto all = c.Batch("SELECT big");
    ASSERT_EQ(all.size(), 100'002u);
    EXPECT_EQ(all[1].values, (std::vector<QString>{"0", "NULL"}));
    EXPECT_EQ(all[99'999].values, (std::vector<QString>{"99998", "-99998"}));
    EXPECT_EQ(all[100'000].values, (std::vector<QString>{"99999", "NULL"}));
    EXPECT_EQ(all.back().count, 100'000u);
}

namespace {

struct FedAuthInfo {
    QString sts, spn;
};

FedAuthInfo ParseFedAuthInfo(const QByteArray& message)
{
    WireReader r(message, 0);
    EXPECT_EQ(r.U8(), 0xEE);
    const std::uint32_t length = r.U32();
    EXPECT_EQ(length + 5, static_cast<std::uint32_t>(message.size()));
    const int base = r.Pos();
    const std::uint32_t count = r.U32();
    FedAuthInfo info;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t id = r.U8();
        const int size = static_cast<int>(r.U32());
        const int offset = static_cast<int>(r.U32());
        WireReader d(message, base + offset);
        (id == 1 ? info.sts : info.spn) = d.Utf16(size / 2);
    }
    return info;
}

} // namespace

TEST(FedAuth, TheServerNamesItsStsAndSpnAndChecksTheToken)
{
    ServerOptions options;
    options.fedAuth = FedAuthOptions{};
    options.fedAuth->stsUrl = "https://login.test/tenant-42";
    options.fedAuth->spn = "https://sql.test/";
    TdsTestServer server(options);

    for (const auto& [token, accepted] : {std::pair{QString("test-access-token"), true}, std::pair{QString("forged"), false}}) {
        RawClient client(server.Port());
        const auto pre = client.PreLogin(NotSupported, true);
        ASSERT_TRUE(std::find(pre.begin(), pre.end(), std::pair<std::uint8_t, QByteArray>{0x06, QByteArray(1, 1)}) != pre.end());
        const FedAuthInfo info = ParseFedAuthInfo(client.Login("", "", true));
        EXPECT_EQ(info.sts, "https://login.test/tenant-42");
        EXPECT_EQ(info.spn, "https://sql.test/");
        client.Send(PacketType::FedAuthToken, RawClient::FedAuthTokenMessage(token));
        const auto answer = Tokens(*client.Receive());
        if (accepted) {
            EXPECT_TRUE(Find(answer, 0xAD)) << "LOGINACK";
            EXPECT_TRUE(Find(answer, 0xAE)) << "FEATUREEXTACK";
        } else {
            ASSERT_TRUE(Find(answer, 0xAA));
            EXPECT_EQ(Find(answer, 0xAA)->number, 18456);
            EXPECT_FALSE(client.Receive()) << "the server closes after a refused login";
        }
    }
    const auto logins = server.Logins();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_TRUE(logins[0].fedAuth && logins[0].accepted);
    EXPECT_EQ(logins[1].fedAuthToken, "forged");
    EXPECT_FALSE(logins[1].accepted);
}

TEST(FedAuth, AnEchoThatDiffersFromThePreLoginAnswerIsRefused)
{
    ServerOptions options;
    options.fedAuth = FedAuthOptions{};
    TdsTestServer server(options);
    RawClient client(server.Port());
    client.PreLogin(NotSupported, true);
    const auto answer = Tokens(client.Login("", "", false));
    ASSERT_TRUE(Find(answer, 0xAA));
    EXPECT_EQ(Find(answer, 0xAA)->number, 18456);
}

TEST(Routing, TheLoginAnswerSendsTheClientOnAndTheConnectionCloses)
{
    TdsTestServer target;
    ServerOptions options;
    options.routeTo = std::pair{QString("localhost"), target.Port()};
    TdsTestServer gateway(options);
    RawClient client(gateway.Port());
    client.PreLogin(NotSupported);
    const auto answer = Tokens(client.Login("tester", "Pa55word!"));
    const RawToken* route = Find(answer, 0xE3, 20);
    ASSERT_TRUE(route);
    WireReader r(route->newValue, 0);
    EXPECT_EQ(r.U8(), 0) << "TCP";
    EXPECT_EQ(r.U16(), target.Port());
    EXPECT_EQ(r.UsVarChar(), "localhost");
    EXPECT_TRUE(route->oldValue.isEmpty());
    EXPECT_FALSE(client.Receive());
}

TEST(Robustness, GarbageFromOneClientClosesOnlyItsConnection)
{
    TdsTestServer server;
    server.On("SELECT 1", Response().ResultSet({Column::Int("x")}, {{1}}));
    {
        RawClient bad(server.Port());
        bad.SendRaw(QByteArray("\x12\x01\x00\x03garbage", 11));
        EXPECT_FALSE(bad.Receive());
    }
    {
        RawClient clear(server.Port());
        clear.PreLogin(0x01); // asks for TLS, then sends LOGIN7 in clear: never read
        EXPECT_TRUE(clear.Login("tester", "Pa55word!").isEmpty());
    }
    Connected good(server);
    EXPECT_EQ(good.Batch("SELECT 1")[1].values, std::vector<QString>{"1"});
    EXPECT_EQ(server.Logins().size(), 1u);
}

TEST(Robustness, ADisconnectInTheResponseDropsTheConnectionMidStream)
{
    TdsTestServer server;
    server.On("SELECT 1", Response().Columns({Column::Int("x")}).Row({1}).Disconnect());
    Connected c(server);
    c.client.Send(PacketType::SqlBatch, RawClient::Batch("SELECT 1"));
    EXPECT_FALSE(c.client.Receive());
}

TEST(Robustness, FinishedConnectionsGiveTheirSocketsBack)
{
    const auto openFiles = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); };
    TdsTestServer server;
    const auto before = openFiles();
    for (int i = 0; i < 200; ++i) {
        Connected c(server);
        ASSERT_EQ(c.login.back().type, 0xFD);
    }
    for (int i = 0; i < 100 && openFiles() > before + 20; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LE(openFiles(), before + 20);
    EXPECT_EQ(server.Connections(), 200);
}

struct NegotiationCase {
    const char* name;
    Encryption setting;
    std::optional<Encryption> literal;
    std::uint8_t client;
    std::uint8_t answer;
};

class PreLoginAnswer : public testing::TestWithParam<NegotiationCase> {};

TEST_P(PreLoginAnswer, FollowsTheSettingAndTheClientsWish)
{
    ServerOptions options;
    options.encryption = GetParam().setting;
    options.encryptionAnswer = GetParam().literal;
    TdsTestServer server(options);
    RawClient client(server.Port());
    const auto answer = client.PreLogin(GetParam().client);
    const auto find = [&](std::uint8_t option) {
        for (const auto& [o, value] : answer)
            if (o == option)
                return value;
        return QByteArray();
    };
    EXPECT_EQ(find(0x01), QByteArray(1, static_cast<char>(GetParam().answer)));
    EXPECT_EQ(find(0x00).toHex(), QByteArray("100010270000")) << "16.0.4135";
    EXPECT_EQ(find(0x04), QByteArray(1, '\0')) << "no MARS";
}

INSTANTIATE_TEST_SUITE_P(Cases, PreLoginAnswer, testing::Values(
    NegotiationCase{"OffMeetsOff", Encryption::Off, {}, 0x00, 0x00},
    NegotiationCase{"OffMeetsOn", Encryption::Off, {}, 0x01, 0x01},
    NegotiationCase{"OffMeetsRequired", Encryption::Off, {}, 0x03, 0x01},
    NegotiationCase{"OffMeetsNotSupported", Encryption::Off, {}, 0x02, 0x02},
    NegotiationCase{"ForcedMeetsOff", Encryption::On, {}, 0x00, 0x01},
    NegotiationCase{"ForcedMeetsNotSupported", Encryption::On, {}, 0x02, 0x03},
    NegotiationCase{"RequiredAnswersReq", Encryption::Required, {}, 0x01, 0x03},
    NegotiationCase{"NotSupportedAnswersNotSup", Encryption::NotSupported, {}, 0x01, 0x02},
    NegotiationCase{"LiteralDowngradeToOff", Encryption::On, Encryption::Off, 0x01, 0x00},
    NegotiationCase{"LiteralNotSupported", Encryption::On, Encryption::NotSupported, 0x01, 0x02}),
    [](const auto& info) { return std::string(info.param.name); });
