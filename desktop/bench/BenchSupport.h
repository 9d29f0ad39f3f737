#pragma once

// What every benchmark measures with: wall and thread CPU clocks, and FreeTDS's freebcp reading
// the same query from the same test server, as the reference run beside ours.

#include "support/tds/TdsTestServer.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace Tessary::Bench {

inline double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU seconds of the calling thread: unlike wall time, free of what the shared machine runs meanwhile.
inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Wall seconds for freebcp to read `select` from the server over TLS into /dev/null.
inline double TimeFreeBcp(const Tests::Tds::TdsTestServer& server, const QString& select)
{
    QTemporaryDir dir;
    QFile conf(dir.filePath(QStringLiteral("freetds.conf")));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("[bench]\n  host = 127.0.0.1\n  port = %1\n  tds version = 7.4\n  encryption = require\n")
                   .arg(server.Port())
                   .toUtf8());
    conf.close();
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FREETDSCONF"), conf.fileName());
    env.remove(QStringLiteral("TDSVER"));
    p.setProcessEnvironment(env);
    const auto start = std::chrono::steady_clock::now();
    p.start(QStringLiteral("freebcp"), {select, QStringLiteral("queryout"), QStringLiteral("/dev/null"), QStringLiteral("-c"),
                                        QStringLiteral("-S"), QStringLiteral("bench"), QStringLiteral("-U"),
                                        server.Options().userName, QStringLiteral("-P"), server.Options().password});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        std::fprintf(stderr, "freebcp failed: %s\n", (p.readAllStandardOutput() + p.readAllStandardError()).constData());
    return Seconds(std::chrono::steady_clock::now() - start);
}

} // namespace Tessary::Bench
