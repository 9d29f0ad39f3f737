// Client read benchmark: one million rows of a typical mixed table (int key, nvarchar(50),
// decimal(18,2), datetime2, varbinary(16), a NULL-able int) from the TDS test server over loopback
// TLS, read by our client (every value through its typed getter) and by FreeTDS freebcp queryout to
// /dev/null in the same run. Prints rows per second of both, their ratio (target: ours at least
// 2x), and the heap allocations per row while reading the fixed-size columns (target: none).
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
#include <new>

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

void Serve(TdsTestServer& server, std::uint64_t rows)
{
    server.On(Select, Response().GeneratedResultSet(Columns(), rows, [](std::uint64_t i, RowWriter& row) {
        row.Int(std::int64_t(i + 1));
        row.Text(QStringLiteral("Customer name %1").arg(i % 100000));
        row.Decimal(std::int64_t(i * 37 % 100000000));
        row.DateTime2(738'000 + std::int64_t(i % 3650), std::int64_t(i * 7919) % 864'000'000'000LL);
        const char bytes[16] = {char(i), char(i >> 8), char(i >> 16), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        row.Bytes(bytes, 8 + int(i % 9));
        if (i % 3 == 0)
            row.Null();
        else
            row.Int(std::int64_t(i % 1000));
    }));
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
        QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=master;Encrypt=True;Packet Size=32767").arg(server.Port()),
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
    const ClientRun all = TimeClient(server, true);
    const double bcp = TimeFreeBcp(server, Select);
    const double ours = double(all.Rows) / all.Seconds;
    const double theirs = double(rows) / bcp;
    std::printf("Client read benchmark, %llu rows (int, nvarchar(50), decimal(18,2), datetime2, varbinary(16), int NULL)\n",
                static_cast<unsigned long long>(rows));
    std::printf("  client, fixed-size columns  %8.2f s  %12.0f rows/s  %.3f allocations per row (target 0)\n",
                fixed.Seconds, double(fixed.Rows) / fixed.Seconds, fixed.FixedAllocationsPerRow);
    std::printf("  client, every column        %8.2f s  %12.0f rows/s  (client CPU %.2f s: %.0f rows per CPU second)\n",
                all.Seconds, ours, all.CpuSeconds, double(all.Rows) / all.CpuSeconds);
    std::printf("  freebcp queryout /dev/null  %8.2f s  %12.0f rows/s\n", bcp, theirs);
    std::printf("  client / freebcp            %8.2f  (target 2.00 or more) %s\n", ours / theirs,
                ours >= 2 * theirs ? "met" : "MISSED");
    return 0;
}
