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
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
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

// Peak resident memory since the last ResetPeak, in kB (Linux: VmHWM, reset through clear_refs).
inline long PeakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Resident memory now, in kB.
inline long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

inline void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// One timed run: wall and calling-thread CPU seconds, and how far resident memory rose above
// where it stood when the run began.
struct Sample {
    double wall = 0;
    double cpu = 0;
    long peakKb = 0;
};

inline Sample Measure(const std::function<void()>& run)
{
    ResetPeak();
    const long before = ResidentKb();
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    run();
    Sample s;
    s.wall = Seconds(std::chrono::steady_clock::now() - start);
    s.cpu = ThreadCpuSeconds() - cpuStart;
    s.peakKb = PeakKb() - before;
    return s;
}

// A measured run against its reference run, taken in turn Runs times: the machine is shared, so
// every ratio is taken within one round, where both its sides met the same load.
struct Rounds {
    Spread measuredWall, measuredCpu, referenceWall, referenceCpu, ratioWall, ratioCpu;
    long measuredPeakKb = 0, referencePeakKb = 0;
};

inline Rounds Alternate(const std::function<Sample()>& measured, const std::function<Sample()>& reference)
{
    std::vector<double> mw, mc, rw, rc, qw, qc;
    Rounds r;
    for (int run = 0; run < Runs; ++run) {
        const Sample ref = reference();
        const Sample m = measured();
        rw.push_back(ref.wall);
        rc.push_back(ref.cpu);
        mw.push_back(m.wall);
        mc.push_back(m.cpu);
        qw.push_back(m.wall / ref.wall);
        qc.push_back(m.cpu / ref.cpu);
        r.measuredPeakKb = std::max(r.measuredPeakKb, m.peakKb);
        r.referencePeakKb = std::max(r.referencePeakKb, ref.peakKb);
    }
    r.measuredWall = SpreadOf(mw);
    r.measuredCpu = SpreadOf(mc);
    r.referenceWall = SpreadOf(rw);
    r.referenceCpu = SpreadOf(rc);
    r.ratioWall = SpreadOf(qw);
    r.ratioCpu = SpreadOf(qc);
    return r;
}

// The medians of both sides, the ratios (min / median / max, wall and CPU) against a target on
// the median (none when it is 0), and the peaks; true when the target was met (wall and CPU).
inline bool PrintRounds(const char* measured, const char* reference, const Rounds& r, double target)
{
    std::printf("  %-22s %8.3f s wall  %8.3f s CPU  peak +%ld kB\n", measured, r.measuredWall.median, r.measuredCpu.median,
                r.measuredPeakKb);
    std::printf("  %-22s %8.3f s wall  %8.3f s CPU  peak +%ld kB\n", reference, r.referenceWall.median, r.referenceCpu.median,
                r.referencePeakKb);
    const bool met = target <= 0 || (r.ratioWall.median <= target && r.ratioCpu.median <= target);
    char label[96];
    std::snprintf(label, sizeof label, "%s / %s", measured, reference);
    char verdict[64] = "";
    if (target > 0)
        std::snprintf(verdict, sizeof verdict, "(target at most %.2f) %s", target, met ? "met" : "MISSED");
    PrintSpread(label, r.ratioWall, r.ratioCpu, verdict);
    std::fflush(stdout);
    return met;
}

// Test servers in a child process of their own, so that neither their memory nor their CPU
// counts in the figures of the process that measures. Call before any thread starts: the child
// builds the servers, tells their ports and CA files through a pipe, and lives until the parent
// exits.
struct ServedEndpoint {
    std::uint16_t port = 0;
    QString caFile;
};

inline std::vector<ServedEndpoint> ServeInChild(int count, const std::function<void(std::vector<Tests::Tds::TdsTestServer*>&)>& serve)
{
    int toParent[2], fromParent[2];
    if (::pipe(toParent) != 0 || ::pipe(fromParent) != 0)
        std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toParent[0]);
        ::close(fromParent[1]);
        Tests::Tds::ServerOptions options;
        options.encryption = Tests::Tds::Encryption::On;
        std::vector<std::unique_ptr<Tests::Tds::TdsTestServer>> servers;
        std::vector<Tests::Tds::TdsTestServer*> raw;
        for (int i = 0; i < count; ++i)
            raw.push_back(servers.emplace_back(std::make_unique<Tests::Tds::TdsTestServer>(options)).get());
        serve(raw);
        std::string told;
        for (auto* s : raw)
            told += std::to_string(s->Port()) + "\n" + s->CaFile().toStdString() + "\n";
        if (::write(toParent[1], told.data(), told.size()) != ssize_t(told.size()))
            std::_Exit(1);
        ::close(toParent[1]);
        char byte;
        while (::read(fromParent[0], &byte, 1) > 0) {
        }
        std::_Exit(0);
    }
    ::close(toParent[1]);
    ::close(fromParent[0]);
    std::string told;
    char buffer[4096];
    for (ssize_t got; (got = ::read(toParent[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, std::size_t(got));
    ::close(toParent[0]);
    // fromParent[1] stays open: the child ends when this process does.
    std::vector<ServedEndpoint> endpoints;
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t a = told.find('\n', at), b = told.find('\n', a + 1);
        if (a == std::string::npos || b == std::string::npos)
            std::abort();
        endpoints.push_back({std::uint16_t(std::stoi(told.substr(at, a - at))), QString::fromStdString(told.substr(a + 1, b - a - 1))});
        at = b + 1;
    }
    return endpoints;
}

} // namespace Tessary::Bench
