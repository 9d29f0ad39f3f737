#pragma once

// What every benchmark measures with: wall and CPU clocks, medians over alternating runs, and
// FreeTDS's freebcp reading the same query from the same test servers, as the reference beside
// ours: native format, our packet size, and every stream at once, as the compare reads them.

#include "support/tds/Response.h"
#include "support/tds/TdsTestServer.h"
#include "support/tds/Wire.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace Tessary::Bench {

// The packet size our client asks for in every benchmark; freebcp asks for the same.
inline constexpr int PacketSize = 32767;
// Alternating runs each figure is the median of.
inline constexpr int Runs = 7;

inline double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU seconds of the calling thread: unlike wall time, free of what the shared machine runs meanwhile.
inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// User and system CPU seconds of every child process waited for so far.
inline double ChildrenCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Smallest, middle and largest of a set of figures.
struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {v.front(), median, v.back()};
}

// Wall and CPU seconds (both processes) for freebcp to read `select` in native format from every
// server at once over TLS into /dev/null, each with our packet size.
inline Timing TimeFreeBcp(const std::vector<const Tests::Tds::TdsTestServer*>& servers, const QString& select)
{
    QTemporaryDir dir;
    QFile conf(dir.filePath(QStringLiteral("freetds.conf")));
    conf.open(QIODevice::WriteOnly);
    for (std::size_t i = 0; i < servers.size(); ++i)
        conf.write(QStringLiteral("[bench%1]\n  host = 127.0.0.1\n  port = %2\n  tds version = 7.4\n  encryption = require\n")
                       .arg(i)
                       .arg(servers[i]->Port())
                       .toUtf8());
    conf.close();
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FREETDSCONF"), conf.fileName());
    env.remove(QStringLiteral("TDSVER"));
    std::vector<std::unique_ptr<QProcess>> processes;
    const double cpuStart = ChildrenCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < servers.size(); ++i) {
        auto& p = processes.emplace_back(std::make_unique<QProcess>());
        p->setProcessEnvironment(env);
        p->start(QStringLiteral("freebcp"),
                 {select, QStringLiteral("queryout"), QStringLiteral("/dev/null"), QStringLiteral("-n"), QStringLiteral("-A"),
                  QString::number(PacketSize), QStringLiteral("-S"), QStringLiteral("bench%1").arg(i), QStringLiteral("-U"),
                  servers[i]->Options().userName, QStringLiteral("-P"), servers[i]->Options().password});
    }
    for (auto& p : processes)
        if (!p->waitForFinished(-1) || p->exitCode() != 0)
            std::fprintf(stderr, "freebcp failed: %s\n", (p->readAllStandardOutput() + p->readAllStandardError()).constData());
    Timing t;
    t.wall = Seconds(std::chrono::steady_clock::now() - start);
    t.cpu = ChildrenCpuSeconds() - cpuStart;
    return t;
}

// CPU seconds the test server's row writer takes to produce `count` rows, without the network:
// the floor under every figure read from that server.
inline double ServerRowSeconds(std::vector<Tests::Tds::Column> columns, std::uint64_t count, Tests::Tds::RowGenerator generator)
{
    const Tests::Tds::Response::Generated generated{std::move(columns), count, std::move(generator), {}};
    Tests::Tds::WireWriter w;
    w.Bytes().reserve(65536);
    const double start = ThreadCpuSeconds();
    for (std::uint64_t row = 0; row < count; ++row) {
        generated.WriteRow(row, w);
        if (w.Size() >= 32768)
            w.Bytes().resize(0);
    }
    return ThreadCpuSeconds() - start;
}

inline void PrintSpread(const char* label, const Spread& wall, const Spread& cpu, const char* target = "")
{
    std::printf("  %-28s wall %5.2f / %5.2f / %5.2f   CPU %5.2f / %5.2f / %5.2f  %s\n", label, wall.min, wall.median,
                wall.max, cpu.min, cpu.median, cpu.max, target);
}

} // namespace Tessary::Bench
