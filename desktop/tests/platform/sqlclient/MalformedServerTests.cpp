#include "platform/sqlclient/QtPrinting.h"
#include "platform/sqlclient/ServerFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/sqlclient/client/Session.h"
#include "platform/sqlclient/codec/Prelogin.h"
#include "platform/sqlclient/codec/TokenInput.h"
#include "platform/sqlclient/codec/token/TokenDecoder.h"
#include "platform/sqlclient/codec/types/ValueDecoder.h"

#include <gtest/gtest.h>

#include <deque>

using namespace Tessary::Platform::SqlClient;
using namespace Tessary::Platform::SqlClient::Codec;
namespace Core = Tessary::Platform::Core;
namespace Tds = Tessary::Tests::Tds;

namespace {

Bytes Hex(const char* text)
{
    const QByteArray b = QByteArray::fromHex(QByteArray(text));
    return Bytes(b.begin(), b.end());
}

// Server bytes handed out in the given pieces, then end of stream.
class ReplayTransport final : public ITransport {
public:
    explicit ReplayTransport(std::deque<Bytes> pieces) : m_pieces(std::move(pieces)) {}
    void Write(std::span<const std::uint8_t>, Deadline) override {}
    std::size_t Read(std::span<std::uint8_t> buffer, Deadline) override
    {
        if (m_pieces.empty())
            throw Core::IOException(QStringLiteral("The server closed the connection."));
        Bytes& front = m_pieces.front();
        const std::size_t n = std::min(buffer.size(), front.size());
        std::copy_n(front.begin(), n, buffer.begin());
        front.erase(front.begin(), front.begin() + std::ptrdiff_t(n));
        if (front.empty())
            m_pieces.pop_front();
        return n;
    }
    void Wake() override {}

private:
    std::deque<Bytes> m_pieces;
};

enum class Kind { Protocol, Io, None };

// Reads every token of one response from the given bytes.
Kind ReadResponse(std::deque<Bytes> pieces)
{
    Detail::Session session(std::make_unique<ReplayTransport>(std::move(pieces)));
    session.LoginPhase = false;
    session.BeginResponse();
    Token token;
    try {
        while (session.NextToken(token)) {
        }
        return Kind::None;
    } catch (const TdsProtocolException&) {
        return Kind::Protocol;
    } catch (const Core::IOException&) {
        return Kind::Io;
    }
}

constexpr const char* Done = "fd000000000000000000000000";

} // namespace

TEST(MalformedServer, PacketAndTokenFaultsHaveTheirKind)
{
    struct Case {
        const char* Name;
        std::deque<Bytes> Pieces;
        Kind Expected;
    };
    const std::string done(Done);
    auto packet = [](const std::string& status, const std::string& payload) {
        const std::size_t length = 8 + payload.size() / 2;
        const QString header = QStringLiteral("04%1%2").arg(QString::fromStdString(status))
                                   .arg(qulonglong(length), 4, 16, QLatin1Char('0')) + QStringLiteral("00000100");
        return Hex((header.toStdString() + payload).c_str());
    };
    const Case cases[] = {
        {"a well-formed DONE", {packet("01", done)}, Kind::None},
        {"the same split into single bytes", {}, Kind::None},
        {"truncated header", {Hex("040100")}, Kind::Io},
        {"length shorter than the header", {Hex("0401000400000100")}, Kind::Protocol},
        {"wrong packet type", {Hex("1201000800000100")}, Kind::Protocol},
        {"a non-final packet then end of stream", {packet("00", done)}, Kind::Io},
        {"a token cut by the end of the message", {packet("01", "fd0000")}, Kind::Protocol},
        {"an unknown token", {packet("01", "01")}, Kind::Protocol},
        {"a COMPUTE row", {packet("01", "d3")}, Kind::Protocol},
        {"a row without metadata", {packet("01", "d101000000")}, Kind::Protocol},
        {"an unknown data type", {packet("01", "810100000000000099")}, Kind::Protocol},
        {"an INTN of length 3", {packet("01", "81010000000000002603" "0178")}, Kind::Protocol},
        {"decimal precision 39", {packet("01", "8101000000000000" "6a112700" "0178")}, Kind::Protocol},
        {"a value longer than its varchar column",
         {packet("01", "8101000000000000" "a70200" "0904d00034" "0178" "d1" "0300616263")}, Kind::Protocol},
        {"PLP chunks beyond the announced length",
         {packet("01", "8101000000000000" "e7ffff" "0904d00034" "0178" "d1" "0200000000000000" "04000000" "41004200" "00000000")},
         Kind::Protocol},
        {"an ENVCHANGE running past its length", {packet("01", "e30300" "01" "05")}, Kind::Protocol},
        {"an ERROR whose text runs past its length", {packet("01", "aa0800" "01000000" "01" "10" "ff00")}, Kind::Protocol},
        {"a bit value of length 2", {packet("01", "8101000000000000" "6801" "0178" "d1" "020101")}, Kind::Protocol},
        {"a date after 9999-12-31", {packet("01", "8101000000000000" "28" "0178" "d1" "03ffffff")}, Kind::Protocol},
        {"a sql_variant with an impossible base type",
         {packet("01", "810100000000000062" "401f0000" "0178" "d1" "03000000" "f100" "00")}, Kind::Protocol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::deque<Bytes> pieces = c.Pieces;
        if (pieces.empty())
            for (std::uint8_t b : packet("01", done))
                pieces.push_back({b});
        EXPECT_EQ(ReadResponse(std::move(pieces)), c.Expected);
    }
}

TEST(MalformedServer, PreloginFaults)
{
    // VERSION, ENCRYPTION=REQ, an unknown option 0x42; terminator; data.
    const Bytes good = Hex("0000100006" "0100160001" "4200170001" "ff" "100000000000" "03" "00");
    EXPECT_EQ(DecodePrelogin(good).Encryption, EncryptionOption::Required);
    EXPECT_EQ(DecodePrelogin(good).VersionMajor, 16);
    EXPECT_THROW(DecodePrelogin(Hex("0100ff0001" "ff")), TdsProtocolException) << "offset outside the message";
    EXPECT_THROW(DecodePrelogin(Hex("0000060000" "ff")), TdsProtocolException) << "no encryption option";
    EXPECT_THROW(DecodePrelogin(Hex("0100060001" "ff" "07")), TdsProtocolException) << "unknown encryption value";
    EXPECT_THROW(DecodePrelogin(Hex("0100")), TdsProtocolException) << "no terminator";
}

TEST(MalformedServer, BrokenResponsesBreakTheConnectionAsASqlFailure)
{
    Tds::TdsTestServer server(Tessary::Tests::SqlClient::EncryptedServer());
    server.On("garbage", Tds::Response().Raw(QByteArray::fromHex("d1")));
    server.On("drop", Tds::Response().Columns({Tds::Column::Int("x")}).Row({1}).Disconnect());
    for (const char* text : {"garbage", "drop"}) {
        SCOPED_TRACE(text);
        auto connection = Tessary::Tests::SqlClient::OpenTo(server);
        SqlCommand command(QString::fromLatin1(text), connection.get());
        QString broke;
        try {
            auto reader = command.ExecuteReader();
            while (reader->Read()) {
            }
            FAIL() << "no failure";
        } catch (const SqlException& e) {
            EXPECT_EQ(e.Class(), 20);
            EXPECT_TRUE(e.Inner());
            broke = e.Message();
        }
        EXPECT_EQ(connection->State(), SqlConnectionState::Broken);
        // Every later use fails with what broke the connection.
        SqlCommand again(QStringLiteral("SELECT 1"), connection.get());
        try {
            again.ExecuteNonQuery();
            ADD_FAILURE() << "no failure";
        } catch (const SqlException& e) {
            EXPECT_EQ(e.Message(), broke);
        }
    }
}

TEST(TokenCodec, DecodesEveryTokenToItsLastByte)
{
    // DONE with COUNT; ENVCHANGE database; INFO; RETURNSTATUS; ORDER; LOGINACK.
    const Bytes bytes = Hex("fd1000c1000500000000000000"
                            "e30900" "01" "03730061006c00" "00"
                            "ab1800" "45160000" "01" "00" "0200" "68006900" "03" "540053005300" "00" "07000000"
                            "79" "2a000000"
                            "a90200" "0100"
                            "ad0e00" "01" "74000004" "02" "4d005300" "10" "00" "10" "27");
    SpanInput in(bytes);
    TokenState state;
    Token t;
    DecodeToken(in, state, t);
    EXPECT_EQ(t.Type, TokenType::Done);
    EXPECT_TRUE(t.Done.Has(DoneStatus::Count));
    EXPECT_EQ(t.Done.RowCount, 5u);
    DecodeToken(in, state, t);
    EXPECT_TRUE(t.Env.Is(EnvChangeType::Database));
    EXPECT_EQ(t.Env.NewValue, QStringLiteral("sal"));
    DecodeToken(in, state, t);
    EXPECT_EQ(t.Message.Number, 5701);
    EXPECT_EQ(t.Message.Message, QStringLiteral("hi"));
    EXPECT_EQ(t.Message.Server, QStringLiteral("TSS"));
    EXPECT_EQ(t.Message.LineNumber, 7);
    DecodeToken(in, state, t);
    EXPECT_EQ(t.ReturnStatus, 42);
    DecodeToken(in, state, t);
    EXPECT_EQ(t.Type, TokenType::Order);
    DecodeToken(in, state, t);
    EXPECT_EQ(t.Ack.VersionText(), QStringLiteral("16.00.4135"));
    EXPECT_TRUE(in.AtEnd());
}

TEST(TokenCodec, LegacyTextTypesAndUdtBytes)
{
    const std::string ptr = "10" + std::string(32, 'a') + std::string(16, '0'); // text pointer, timestamp
    const std::string hex =
        "81" "0400"
        "00000000" "0100" "23" "ffffff7f" "0904d00034" "01" "0100" "7400" "01" "6100"
        "00000000" "0100" "63" "ffffff7f" "0904d00034" "01" "0100" "7400" "01" "6200"
        "00000000" "0100" "22" "ffffff7f" "01" "0100" "7400" "01" "6300"
        "00000000" "0100" "f0" "ffff" "00" "03" "730079007300" "0b" "68006900650072006100720063006800790069006400" "0000" "01" "6400"
        "d1" + ptr + "04000000" "61626364" + ptr + "04000000" "68006900" "00"
        "0300000000000000" "03000000" "010203" "00000000";
    const Bytes bytes = Hex(hex.c_str());
    SpanInput in(bytes);
    TokenState state;
    Token t;
    DecodeToken(in, state, t);
    ASSERT_EQ(state.Columns.size(), 4u);
    EXPECT_EQ(state.Columns[0].Column.DataTypeName, QStringLiteral("text"));
    EXPECT_EQ(state.Columns[1].Column.DataTypeName, QStringLiteral("ntext"));
    EXPECT_EQ(state.Columns[2].Column.DataTypeName, QStringLiteral("image"));
    EXPECT_EQ(state.Columns[3].Column.DataTypeName, QStringLiteral("sys.hierarchyid"));
    DecodeToken(in, state, t);
    EXPECT_EQ(t.Type, TokenType::Row);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(std::get<QString>(DecodeValue(state.Columns[0].Type, state.Row.Bytes(0))), QStringLiteral("abcd"));
    EXPECT_EQ(std::get<QString>(DecodeValue(state.Columns[1].Type, state.Row.Bytes(1))), QStringLiteral("hi"));
    EXPECT_TRUE(state.Row.Slots[2].Null);
    EXPECT_EQ(std::get<QByteArray>(DecodeValue(state.Columns[3].Type, state.Row.Bytes(3))), QByteArray("\x01\x02\x03", 3));
}
