#pragma once

#include "support/tds/TdsTestServer.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace Tessary::Tests::Tds {

// Runs FreeTDS's command-line clients against a test server with a freetds.conf of its own
// (TDS 7.4, optional extra settings such as "encryption = require").
struct FreeTdsRun {
    int exitCode = -1;
    QString output;   // stdout and stderr together
    QString file;     // freebcp's output file
};

FreeTdsRun RunTsql(const TdsTestServer& server, const QString& input, const QString& extraConfig = {},
                   const QString& user = QStringLiteral("tester"), const QString& password = QStringLiteral("Pa55word!"));
// tsql with no user name: FreeTDS signs in through GSSAPI with the environment's Kerberos tickets.
FreeTdsRun RunTsqlIntegrated(const TdsTestServer& server, const QString& input, const QProcessEnvironment& kerberos);
FreeTdsRun RunFreeBcp(const TdsTestServer& server, const QString& query, const QString& extraConfig = {});
// The data lines of tsql's output: its prompts stripped, one entry per line.
QStringList TsqlLines(const QString& output);

} // namespace Tessary::Tests::Tds

#include <ostream>

// Lets GoogleTest print texts in failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
