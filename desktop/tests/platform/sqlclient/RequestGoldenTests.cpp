#include "platform/sqlclient/QtPrinting.h"

#include "platform/sqlclient/codec/Login7.h"
#include "platform/sqlclient/codec/Packet.h"
#include "platform/sqlclient/codec/Prelogin.h"
#include "platform/sqlclient/codec/Requests.h"

#include <gtest/gtest.h>

using namespace Tessary::Platform::SqlClient;
using namespace Tessary::Platform::SqlClient::Codec;

namespace {

// Compares request bytes with a golden hex transcript, naming the first offset that differs.
::testing::AssertionResult SameBytes(const Bytes& actual, const char* goldenHex)
{
    const QByteArray golden = QByteArray::fromHex(QByteArray(goldenHex).replace(' ', ""));
    const std::size_t n = std::min(actual.size(), std::size_t(golden.size()));
    for (std::size_t i = 0; i < n; ++i)
        if (actual[i] != std::uint8_t(golden[qsizetype(i)]))
            return ::testing::AssertionFailure()
                << "first difference at offset " << i << ": got " << int(actual[i]) << ", golden "
                << int(std::uint8_t(golden[qsizetype(i)]));
    if (actual.size() != std::size_t(golden.size()))
        return ::testing::AssertionFailure() << "length " << actual.size() << ", golden " << golden.size();
    return ::testing::AssertionSuccess();
}

// ALL_HEADERS with the transaction descriptor 0x0102030405060708 and one outstanding request.
const std::string Headers = "16000000 12000000 0200 0807060504030201 01000000";

} // namespace

TEST(RequestGolden, SqlBatchAndTransactionRequests)
{
    constexpr std::uint64_t descriptor = 0x0102030405060708ULL;
    EXPECT_TRUE(SameBytes(EncodeSqlBatch(u"SELECT 1", descriptor),
                          (Headers + " 530045004c0045004300540020003100").c_str()));
    EXPECT_TRUE(SameBytes(EncodeTransactionRequest(TransactionRequest::Begin, 0),
                          "16000000 12000000 0200 0000000000000000 01000000 0500 02 00"));
    EXPECT_TRUE(SameBytes(EncodeTransactionRequest(TransactionRequest::Commit, descriptor),
                          (Headers + " 0700 00 00").c_str()));
    EXPECT_TRUE(SameBytes(EncodeTransactionRequest(TransactionRequest::Rollback, descriptor),
                          (Headers + " 0800 00 00").c_str()));
    EXPECT_TRUE(SameBytes(EncodeFedAuthToken(u"ab"), "08000000 04000000 61006200"));
}

TEST(RequestGolden, ExecuteSqlWithAnNVarCharParameter)
{
    SqlParameterCollection parameters;
    parameters.Add(QStringLiteral("@p"), SqlDbType::NVarChar, 4000).Value = QStringLiteral("x");
    parameters.AddWithValue(QStringLiteral("@n"), std::int32_t(-2));
    parameters.Add(QStringLiteral("@z"), SqlDbType::BigInt).Value = std::monostate{};
    Collation collation;
    collation.Info = 0x00D00409;
    collation.SortId = 52;
    const Bytes rpc = EncodeExecuteSql(u"S", parameters, 0x0102030405060708ULL, collation);
    const QString declarations = QStringLiteral("@p nvarchar(4000), @n int, @z bigint");
    QByteArray declHex = QByteArray(reinterpret_cast<const char*>(declarations.utf16()), declarations.size() * 2).toHex();
    const std::string golden = Headers + " ffff 0a00 0000"
        // @stmt: unnamed, input, nvarchar(4000) with the collation, one character
        + " 00 00 e7 401f 0904d00034 0200 5300"
        // @params
        + " 00 00 e7 401f 0904d00034 " + QByteArray::number(declarations.size() * 2, 16).rightJustified(2, '0').toStdString()
        + "00 " + declHex.toStdString()
        // @p nvarchar(4000) = N'x'
        + " 02 40007000 00 e7 401f 0904d00034 0200 7800"
        // @n int = -2 (INTN of 4)
        + " 02 40006e00 00 26 04 04 feffffff"
        // @z bigint = NULL
        + " 02 40007a00 00 26 08 00";
    EXPECT_TRUE(SameBytes(rpc, golden.c_str()));
}

TEST(RequestGolden, PacketsSplitAtThePacketSizeWithEndOfMessageLast)
{
    const Bytes payload(10, 0xAB);
    EXPECT_TRUE(SameBytes(Packetize(PacketType::SqlBatch, payload, 12),
                          "01 00 000c 0000 01 00 abababab"
                          "01 00 000c 0000 02 00 abababab"
                          "01 01 000a 0000 03 00 abab"));
    EXPECT_TRUE(SameBytes(Packetize(PacketType::Attention, {}, 4096), "06 01 0008 0000 01 00"));
}

TEST(RequestGolden, Login7PasswordIsObfuscatedAndFieldsAreWhereTheTableSays)
{
    Login7Request r;
    r.PacketSize = 16383;
    r.HostName = QStringLiteral("h");
    r.UserName = QStringLiteral("u");
    const QString password = QStringLiteral("a");
    r.Password = password;
    r.AppName = QStringLiteral("Tessary");
    r.ServerName = QStringLiteral("s");
    r.Database = QStringLiteral("db");
    const Bytes b = EncodeLogin7(r);
    auto u16 = [&](std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at) | std::uint32_t(u16(at + 2)) << 16); };
    EXPECT_EQ(u32(0), b.size());
    EXPECT_EQ(u32(4), 0x74000004u);
    EXPECT_EQ(u32(8), 16383u);
    EXPECT_EQ(b[25] & 0x02, 0x02) << "ODBC";
    EXPECT_EQ(b[27] & 0x10, 0x10) << "feature extension";
    // Password: offset at 44, one character; 'a' (0x61 0x00) swapped and XORed with 0xA5.
    const std::size_t at = u16(44);
    ASSERT_EQ(u16(46), 1);
    EXPECT_EQ(b[at], 0xB3);
    EXPECT_EQ(b[at + 1], 0xA5);
    // Database at 68.
    EXPECT_EQ(u16(70), 2);
    EXPECT_EQ(b[u16(68)], 'd');
    // The extension DWORD points at the feature block: UTF-8 support, then the terminator.
    const std::size_t features = u32(u16(56));
    EXPECT_EQ(b[features], 0x0A);
    EXPECT_EQ(u32(features + 1), 0u);
    EXPECT_EQ(b[features + 5], 0xFF);
    EXPECT_EQ(features + 6, b.size());
}

TEST(RequestGolden, PreloginRoundTripsAndAsksForEncryption)
{
    PreloginRequest request;
    request.Encryption = EncryptionOption::On;
    request.FedAuthRequired = true;
    const PreloginResponse read = DecodePrelogin(EncodePrelogin(request));
    EXPECT_EQ(read.Encryption, EncryptionOption::On);
    EXPECT_TRUE(read.FedAuthRequired);
    EXPECT_TRUE(read.InstanceOk);
}
