// Client read benchmark: one million rows of a typical mixed table (int key, nvarchar(50),
// decimal(18,2), datetime2, varbinary(16), a NULL-able int) from the TDS test server over loopback
// TLS, read by our client (every value through its typed getter) and by FreeTDS freebcp queryout in
// native format to /dev/null, in turn over seven runs. Prints the medians of rows per second of
// both, their ratio by wall and by CPU time (target: ours at least 2.5x), the test server's own
// floor, and the heap allocations per row while reading the fixed-size columns (target: none).
#include "platform/sqlclient/SqlCommand.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlDataReader.h"
#include "bench/BenchSupport.h"
#include "support/tds/TdsTestServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <atomic>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

std::atomic<std::uint64_t> allocations{0};

} // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Tessary::Tests::Tds;
using namespace Tessary::Bench;
namespace Client = Tessary::Platform::SqlClient;

const QString Select = QStringLiteral("SELECT Id, Name, Amount, At, Data, Maybe FROM dbo.T ORDER BY Id");

std::vector<Column> Columns()
{
    return {Column::Int("Id"), Column::NVarChar("Name", 50), Column::Decimal("Amount", 18, 2),
            Column::DateTime2("At", 7), Column::VarBinary("Data", 16), Column::Int("Maybe").Nullable()};
}

RowGenerator Generator()
{
    // The names are made once: formatting one per row would make the server the bottleneck.
    auto names = std::make_shared<std::vector<QString>>();
    names->reserve(100000);
    for (int i = 0; i < 100000; ++i)
        names->push_back(QStringLiteral("Customer name %1").arg(i));
    return [names](std::uint64_t i, RowWriter& row) {
        row.Int(std::int64_t(i + 1));
        row.Text((*names)[i % 100000]);
        row.Decimal(std::int64_t(i * 37 % 100000000));
        row.DateTime2(738'000 + std::int64_t(i % 3650), std::int64_t(i * 7919) % 864'000'000'000LL);
        const char bytes[16] = {char(i), char(i >> 8), char(i >> 16), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        row.Bytes(bytes, 8 + int(i % 9));
        if (i % 3 == 0)
            row.Null();
        else
            row.Int(std::int64_t(i % 1000));
    };
}

void Serve(TdsTestServer& server, std::uint64_t rows)
{
    server.On(Select, Response().GeneratedResultSet(Columns(), rows, Generator()));
    server.On(QStringLiteral("SET FMTONLY ON ") + Select + QStringLiteral(" SET FMTONLY OFF"),
              Response().Columns(Columns()).Done(0));
}

struct ClientRun {
    double Seconds = 0;
    double CpuSeconds = 0; // this thread's CPU time: the client's own share of the wall time
    std::uint64_t Rows = 0;
    double FixedAllocationsPerRow = 0;
};

ClientRun TimeClient(const TdsTestServer& server, bool allColumns)
{
    Client::SqlConnection connection(
        QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=master;Encrypt=True;Packet Size=%2").arg(server.Port()).arg(PacketSize),
        Client::SqlCredential(server.Options().userName, server.Options().password));
    connection.SetTrustedCaFile(server.CaFile());
    connection.Open();
    Client::SqlCommand command(Select, &connection);
    command.SetCommandTimeout(0);
    ClientRun run;
    std::int64_t checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    auto reader = command.ExecuteReader();
    const std::uint64_t before = allocations.load();
    while (reader->Read()) {
        ++run.Rows;
        checksum += reader->GetInt32(0);
        checksum += std::int64_t(reader->GetSqlDecimal(2).Low);
        checksum += reader->GetDateTime(3).Ticks;
        if (!reader->IsDBNull(5))
            checksum += reader->GetInt32(5);
        if (allColumns) {
            checksum += reader->GetString(1).size();
            checksum += reader->GetBytes(4).size();
        }
    }
    run.Seconds = Seconds(std::chrono::steady_clock::now() - start);
    run.CpuSeconds = ThreadCpuSeconds() - cpuStart;
    run.FixedAllocationsPerRow = double(allocations.load() - before) / double(run.Rows ? run.Rows : 1);
    if (checksum == 42)
        std::printf("(checksum)\n");
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::uint64_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    ServerOptions options;
    options.encryption = Encryption::Required;
    TdsTestServer server(options);
    Serve(server, rows);

    const ClientRun fixed = TimeClient(server, false);
    // The machine is shared: the figures are medians of runs taken in turn, each ratio within one run.
    std::vector<double> clientWall, clientCpu, bcpWall, bcpCpu, byWall, byCpu;
    for (int run = 0; run < Runs; ++run) {
        const ClientRun all = TimeClient(server, true);
        const Timing bcp = TimeFreeBcp({&server}, Select);
        clientWall.push_back(all.Seconds);
        clientCpu.push_back(all.CpuSeconds);
        bcpWall.push_back(bcp.wall);
        bcpCpu.push_back(bcp.cpu);
        byWall.push_back(bcp.wall / all.Seconds);
        byCpu.push_back(bcp.cpu / all.CpuSeconds);
    }
    const double floor = ServerRowSeconds(Columns(), rows, Generator());
    const double ours = SpreadOf(clientWall).median, oursCpu = SpreadOf(clientCpu).median;
    const double theirs = SpreadOf(bcpWall).median, theirsCpu = SpreadOf(bcpCpu).median;
    const Spread ratio = SpreadOf(byWall), ratioCpu = SpreadOf(byCpu);
    const double n = double(rows);
    std::printf("Client read benchmark, %llu rows (int, nvarchar(50), decimal(18,2), datetime2, varbinary(16), int NULL), median of %d runs\n",
                static_cast<unsigned long long>(rows), Runs);
    std::printf("  client, fixed-size columns  %8.2f s  %12.0f rows/s  %.3f allocations per row (target 0)\n",
                fixed.Seconds, double(fixed.Rows) / fixed.Seconds, fixed.FixedAllocationsPerRow);
    std::printf("  client, every column        %8.2f s  %12.0f rows/s  (client CPU %.2f s: %.0f rows per CPU second)\n", ours,
                n / ours, oursCpu, n / oursCpu);
    std::printf("  freebcp -n /dev/null        %8.2f s  %12.0f rows/s  (freebcp CPU %.2f s: %.0f rows per CPU second)\n",
                theirs, n / theirs, theirsCpu, n / theirsCpu);
    std::printf("  test server writing the rows alone: %.2f s CPU\n", floor);
    PrintSpread("client / freebcp rows/s", ratio, ratioCpu,
                ratio.median >= 2.5 ? "(target 2.50 or more, wall) met" : "(target 2.50 or more, wall) MISSED");
    return 0;
}
