// A result set many times the size of the receive buffer, read through TLS and in clear, in
// small and large packets, with rows that straddle packets and values of unbounded size: every
// row reads back exactly as the server wrote it.
#include "platform/sqlclient/QtPrinting.h"
#include "platform/sqlclient/ServerFixture.h"

#include <gtest/gtest.h>

using namespace Tessary::Tests::SqlClient;
namespace Tds = Tessary::Tests::Tds;
using Tds::Column;
using Tds::Response;

namespace {

struct Link {
    const char* Name;
    bool SessionTls;
    int PacketSize;
    Tds::WriteShaping Writes;
};

class LargeResult : public ::testing::TestWithParam<Link> {};

constexpr std::uint64_t Rows = 40000; // about 3 MB: the receive buffer compacts several times

QString Name(std::uint64_t i) { return QStringLiteral("name %1").arg(i * 7919 % 100003); }
// Every 97th row carries a long text, so in-place rows and value-by-value rows alternate.
bool HasNote(std::uint64_t i) { return i % 97 == 0; }
QString Note(std::uint64_t i) { return QStringLiteral("note %1 ").arg(i).repeated(int(i % 300)); }

} // namespace

TEST_P(LargeResult, EveryRowReadsBackAsWritten)
{
    const Link& link = GetParam();
    Tds::ServerOptions options;
    options.encryption = link.SessionTls ? Tds::Encryption::Required : Tds::Encryption::Off;
    options.packetSize = link.PacketSize;
    options.writes = link.Writes;
    Tds::TdsTestServer server(options);
    const std::vector<Column> columns = {Column::BigInt("k"), Column::NVarChar("n", 50), Column::Decimal("d", 18, 2),
                                         Column::VarBinary("b", 16), Column::Int("m").Nullable(),
                                         Column::NVarChar("note", Column::Max).Nullable()};
    server.On("big", Response().GeneratedResultSet(columns, Rows, [](std::uint64_t i, Tds::RowWriter& row) {
        row.Int(std::int64_t(i));
        row.Text(Name(i));
        row.Decimal(std::int64_t(i * 37));
        const char bytes[16] = {char(i), char(i >> 8), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        row.Bytes(bytes, int(i % 17));
        if (i % 3 == 0)
            row.Null();
        else
            row.Int(std::int64_t(i % 1000));
        if (HasNote(i))
            row.Text(Note(i));
        else
            row.Null();
    }));
    auto connection = OpenTo(server, link.SessionTls ? QString() : QStringLiteral("Encrypt=False"));
    ASSERT_EQ(connection->PacketSize(), link.PacketSize);
    SqlCommand command(QStringLiteral("big"), connection.get());
    auto reader = command.ExecuteReader();
    for (std::uint64_t i = 0; i < Rows; ++i) {
        ASSERT_TRUE(reader->Read()) << "row " << i;
        ASSERT_EQ(reader->GetInt64(0), std::int64_t(i));
        ASSERT_EQ(reader->GetString(1), Name(i)) << "row " << i;
        ASSERT_EQ(reader->GetSqlDecimal(2).Low, i * 37) << "row " << i;
        const QByteArray bytes = reader->GetBytes(3);
        ASSERT_EQ(bytes.size(), qsizetype(i % 17)) << "row " << i;
        const char head[3] = {char(i), char(i >> 8), 1};
        ASSERT_EQ(bytes, QByteArray(head, std::min<qsizetype>(3, bytes.size())) + bytes.mid(3)) << "row " << i;
        if (bytes.size() == 16) {
            ASSERT_EQ(bytes.back(), 14) << "row " << i;
        }
        ASSERT_EQ(reader->IsDBNull(4), i % 3 == 0) << "row " << i;
        if (i % 3 != 0) {
            ASSERT_EQ(reader->GetInt32(4), std::int32_t(i % 1000)) << "row " << i;
        }
        ASSERT_EQ(reader->IsDBNull(5), !HasNote(i)) << "row " << i;
        if (HasNote(i)) {
            ASSERT_EQ(reader->GetString(5), Note(i)) << "row " << i;
        }
    }
    EXPECT_FALSE(reader->Read());
}

INSTANTIATE_TEST_SUITE_P(
    Links, LargeResult,
    ::testing::Values(Link{"TlsLargePackets", true, 32767, {}}, Link{"TlsSmallPacketsSplitWrites", true, 512, {1000, 0}},
                      Link{"ClearLargePackets", false, 32767, {}}, Link{"ClearSmallPacketsSplitWrites", false, 512, {333, 0}}),
    [](const auto& info) { return std::string(info.param.Name); });
