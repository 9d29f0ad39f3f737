// Compare speed and memory: two loopback TDS servers (TLS on) serve a mixed table of N rows, 1% of
// them different and 0.5% only in the source. Times CompareTableAsync, our client merely reading
// both streams, and FreeTDS freebcp queryout reading both at once in native format to /dev/null,
// in turn over seven runs; prints the medians, the ratios (min / median / max, wall and CPU) against
// the targets, the test server's own floor, and the peak resident memory of the compares.
//
//   tessary_bench_compare [rows ...]        (default: 1000000 4000000)

#include "engine/RowComparer.h"
#include "engine/SqlRowConnection.h"
#include "engine/TableMatcher.h"
#include "platform/sqlclient/SqlCommand.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlCredential.h"
#include "platform/sqlclient/SqlDataReader.h"
#include "bench/BenchSupport.h"
#include "bench/ReadBothStreams.h"
#include "support/tds/TdsTestServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

using namespace Tessary::Rowsmith;
using namespace Tessary::Tests::Tds;
using namespace Tessary::Bench;
namespace Client = Tessary::Platform::SqlClient;
namespace Schema = Tessary::Sql::Schema;

namespace {

const QString Select = QStringLiteral("SELECT [Id], [Name], [Amount], [At], [Data], [Maybe] FROM [dbo].[T] ORDER BY [Id]");

std::vector<Column> Columns()
{
    return {Column::Int(QStringLiteral("Id")),          Column::NVarChar(QStringLiteral("Name"), 50).Nullable(),
            Column::Decimal(QStringLiteral("Amount"), 18, 2).Nullable(), Column::DateTime2(QStringLiteral("At"), 7).Nullable(),
            Column::VarBinary(QStringLiteral("Data"), 16).Nullable(), Column::Int(QStringLiteral("Maybe")).Nullable()};
}

// Source rows carry every id 1..n; the target leaves out every 200th id (0.5% only in the source)
// and changes the name of every 100th (1% different).
void WriteRow(std::int64_t id, bool target, RowWriter& row)
{
    static const QString names[] = {QStringLiteral("Alpha Trading Ltd"), QStringLiteral("Beta Supplies"),
                                    QStringLiteral("Gamma & Sons"), QStringLiteral("Delta Logistics GmbH")};
    row.Int(id);
    if (target && id % 100 == 7)
        row.Text(QStringLiteral("Changed name"));
    else
        row.Text(names[id % 4]);
    row.Decimal(id * 137 % 10'000'000);
    row.DateTime2(738'000 + id % 3650, (id * 7919) % 864'000'000'000LL);
    const char bytes[16] = {char(id), char(id >> 8), char(id >> 16), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    row.Bytes(bytes, 8 + int(id % 9));
    if (id % 3 == 0)
        row.Null();
    else
        row.Int(id % 1000);
}

std::uint64_t TargetCount(std::uint64_t n) { return n - n / 200; }

std::int64_t TargetId(std::uint64_t j) { return std::int64_t(j / 199 * 200 + j % 199 + 1); }

RowGenerator Generator(bool target)
{
    return [target](std::uint64_t i, RowWriter& row) { WriteRow(target ? TargetId(i) : std::int64_t(i + 1), target, row); };
}

void Serve(TdsTestServer& server, std::uint64_t n, bool target)
{
    server.On(Select, Response().GeneratedResultSet(Columns(), target ? TargetCount(n) : n, Generator(target)));
    // freebcp asks for the columns first.
    server.On(QStringLiteral("SET FMTONLY ON ") + Select + QStringLiteral(" SET FMTONLY OFF"), Response().Columns(Columns()).Done(0));
}

std::unique_ptr<Client::SqlConnection> Open(const TdsTestServer& server)
{
    auto connection = std::make_unique<Client::SqlConnection>(
        QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=bench;Encrypt=True;Packet Size=%2").arg(server.Port()).arg(PacketSize),
        Client::SqlCredential(server.Options().userName, server.Options().password));
    connection->SetTrustedCaFile(server.CaFile());
    connection->Open();
    return connection;
}

TablePair Pair()
{
    Schema::TableInfo table;
    table.Schema = QStringLiteral("dbo");
    table.Name = QStringLiteral("T");
    const std::pair<const char*, const char*> columns[] = {{"Id", "int"},           {"Name", "nvarchar(50)"},
                                                           {"Amount", "decimal(18,2)"}, {"At", "datetime2(7)"},
                                                           {"Data", "varbinary(16)"}, {"Maybe", "int"}};
    for (const auto& [name, type] : columns) {
        Schema::ColumnInfo c;
        c.Name = QString::fromLatin1(name);
        c.Type = QString::fromLatin1(type);
        c.BaseType = c.Type;
        table.Columns.append(c);
    }
    Schema::IndexInfo pk;
    pk.Name = QStringLiteral("PK_T");
    pk.IsUnique = pk.IsPrimaryKey = true;
    pk.Columns.append({QStringLiteral("Id"), false, false});
    table.Indexes.append(pk);
    return TableMatcher::Pair(table, table, std::nullopt).Pair.value();
}

double TimeCompare(TdsTestServer& source, TdsTestServer& target, std::uint64_t n, long& peakKb, double& cpu)
{
    SqlRowConnection s(Open(source));
    SqlRowConnection t(Open(target));
    const TablePair pair = Pair();
    ResetPeak();
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const TableComparison result = RowComparer::CompareTableAsync(pair, s, t, std::nullopt, 100, nullptr, {});
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    cpu = ThreadCpuSeconds() - cpuStart;
    peakKb = PeakKb();
    if (result.Error || result.Same + result.Different + result.OnlyInSource != qint64(n) || result.OnlyInTarget != 0)
        std::fprintf(stderr, "unexpected result: %s, same %lld, different %lld, only in source %lld\n",
                     result.Error.value_or(QStringLiteral("no error")).toUtf8().constData(), (long long)result.Same,
                     (long long)result.Different, (long long)result.OnlyInSource);
    return seconds;
}

// Both streams read in turn, as the merge reads them, without looking at the values.
double TimeRead(TdsTestServer& source, TdsTestServer& target, double& cpu)
{
    auto s = Open(source);
    auto t = Open(target);
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    Client::SqlCommand sc(Select, s.get()), tc(Select, t.get());
    ReadBothStreams(sc, tc);
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    cpu = ThreadCpuSeconds() - cpuStart;
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::uint64_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::stoull(argv[i]));
    if (sizes.empty())
        sizes = {1'000'000, 4'000'000};

    ServerOptions options;
    options.encryption = Encryption::On;
    std::vector<long> peaks;
    for (std::uint64_t n : sizes) {
        TdsTestServer source(options), target(options);
        Serve(source, n, false);
        Serve(target, n, true);
        const double rows = double(n + TargetCount(n));
        // The machine is shared: every figure is the median of runs taken in turn, and each ratio
        // is taken within one run, so both its sides met the same load.
        long peak = 0;
        std::vector<double> readWall, readCpu, compareWall, compareCpu, bcpWall, bcpCpu;
        std::vector<double> byReadWall, byReadCpu, byBcpWall, byBcpCpu;
        for (int run = 0; run < Runs; ++run) {
            long runPeak = 0;
            double rc = 0, cc = 0;
            const double rw = TimeRead(source, target, rc);
            const double cw = TimeCompare(source, target, n, runPeak, cc);
            const Timing bcp = TimeFreeBcp({&source, &target}, Select);
            peak = std::max(peak, runPeak);
            readWall.push_back(rw);
            readCpu.push_back(rc);
            compareWall.push_back(cw);
            compareCpu.push_back(cc);
            bcpWall.push_back(bcp.wall);
            bcpCpu.push_back(bcp.cpu);
            byReadWall.push_back(cw / rw);
            byReadCpu.push_back(cc / rc);
            byBcpWall.push_back(cw / bcp.wall);
            byBcpCpu.push_back(cc / bcp.cpu);
        }
        const double floor = ServerRowSeconds(Columns(), n, Generator(false));
        const Spread compare = SpreadOf(compareWall), read = SpreadOf(readWall), bcp = SpreadOf(bcpWall);
        const Spread toRead = SpreadOf(byReadWall), toReadCpu = SpreadOf(byReadCpu);
        const Spread toBcp = SpreadOf(byBcpWall), toBcpCpu = SpreadOf(byBcpCpu);
        peaks.push_back(peak);
        std::printf("%llu rows per side, median of %d runs\n", (unsigned long long)n, Runs);
        std::printf("  compare                %8.2f s  %12.0f rows/s  (comparing thread's CPU %.2f s)\n", compare.median,
                    rows / compare.median, SpreadOf(compareCpu).median);
        std::printf("  read both              %8.2f s  %12.0f rows/s  (reading thread's CPU %.2f s)\n", read.median,
                    rows / read.median, SpreadOf(readCpu).median);
        std::printf("  freebcp -n both at once%8.2f s  %12.0f rows/s  (both processes' CPU %.2f s)\n", bcp.median,
                    rows / bcp.median, SpreadOf(bcpCpu).median);
        std::printf("  test server writing the source's rows alone: %.2f s CPU\n", floor);
        std::printf("  ratios, min / median / max:\n");
        const bool readMet = toRead.median <= 1.1 && toReadCpu.median <= 1.1;
        PrintSpread("compare / read", toRead, toReadCpu, readMet ? "(target at most 1.10) met" : "(target at most 1.10) MISSED");
        PrintSpread("compare / freebcp", toBcp, toBcpCpu,
                    toBcp.median <= 0.6 ? "(target at most 0.60, wall) met" : "(target at most 0.60, wall) MISSED");
        std::printf("  peak resident memory during the compares: %ld kB\n", peak);
        std::fflush(stdout);
    }
    if (peaks.size() >= 2) {
        const long growth = peaks.back() - peaks.front();
        std::printf("peak memory growth from %llu to %llu rows: %ld kB (target within 10240 kB) %s\n",
                    (unsigned long long)sizes.front(), (unsigned long long)sizes.back(), growth, growth <= 10240 ? "met" : "MISSED");
    }
    return 0;
}
