#include "FreeTdsClient.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace Tessary::Tests::Tds {

namespace {

QString WriteConfig(const QTemporaryDir& dir, const TdsTestServer& server, const QString& extra,
                    const QString& host = QStringLiteral("127.0.0.1"))
{
    QFile conf(dir.filePath(QStringLiteral("freetds.conf")));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("[test]\n  host = %3\n  port = %1\n  tds version = 7.4\n%2\n")
                   .arg(server.Port())
                   .arg(extra, host)
                   .toUtf8());
    return conf.fileName();
}

FreeTdsRun Run(const QString& program, const QStringList& args, const QString& conf, const QString& input,
               QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    env.insert(QStringLiteral("FREETDSCONF"), conf);
    env.remove(QStringLiteral("TDSVER"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.write(input.toUtf8());
    p.closeWriteChannel();
    FreeTdsRun run;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return run;
}

} // namespace

FreeTdsRun RunTsql(const TdsTestServer& server, const QString& input, const QString& extraConfig, const QString& user,
                   const QString& password)
{
    QTemporaryDir dir;
    const QString conf = WriteConfig(dir, server, extraConfig);
    return Run(QStringLiteral("tsql"), {QStringLiteral("-S"), QStringLiteral("test"), QStringLiteral("-U"), user,
                                        QStringLiteral("-P"), password},
               conf, input);
}

FreeTdsRun RunTsqlIntegrated(const TdsTestServer& server, const QString& input, const QProcessEnvironment& kerberos)
{
    QTemporaryDir dir;
    const QString conf = WriteConfig(dir, server, {}, QStringLiteral("localhost"));
    return Run(QStringLiteral("tsql"), {QStringLiteral("-S"), QStringLiteral("test")}, conf, input, kerberos);
}

FreeTdsRun RunFreeBcp(const TdsTestServer& server, const QString& query, const QString& extraConfig)
{
    QTemporaryDir dir;
    const QString conf = WriteConfig(dir, server, extraConfig);
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    FreeTdsRun run = Run(QStringLiteral("freebcp"),
                         {query, QStringLiteral("queryout"), out, QStringLiteral("-c"), QStringLiteral("-t"),
                          QStringLiteral("|"), QStringLiteral("-S"), QStringLiteral("test"), QStringLiteral("-U"),
                          QStringLiteral("tester"), QStringLiteral("-P"), QStringLiteral("Pa55word!")},
                         conf, {});
    QFile f(out);
    if (f.open(QIODevice::ReadOnly))
        run.file = QString::fromUtf8(f.readAll());
    return run;
}

QStringList TsqlLines(const QString& output)
{
    static const QRegularExpression prompt(QStringLiteral(R"(^(\d+> )+)"));
    QStringList lines;
    for (QString line : output.split(QLatin1Char('\n'))) {
        line.remove(prompt);
        if (line.startsWith(QLatin1String("locale ")) || line.startsWith(QLatin1String("using default charset"))
            || line.trimmed().isEmpty())
            continue;
        lines << line;
    }
    return lines;
}

} // namespace Tessary::Tests::Tds
