#pragma once

#include "support/sample/SampleDatabase.h"
#include "support/tds/TdsTestServer.h"

#include <cstdint>
#include <memory>

namespace Sample {

// A TLS TDS test server (a SQL login, a certificate made when it starts) serving one sample
// database: the server and catalog batches the schema reader sends, the database listing, the
// connection test and the row reads of the comparison. Whatever else it is sent gets the test
// server's "not answered" error.
class SampleServer {
public:
    SampleServer(SampleDatabase database, std::uint16_t port = 0);

    std::uint16_t Port() const { return m_server->Port(); }
    QString Address() const { return QStringLiteral("127.0.0.1,%1").arg(Port()); }
    QString CaFile() const { return m_server->CaFile(); }
    const SampleDatabase& Database() const { return m_database; }
    Tessary::Tests::Tds::TdsTestServer& Server() { return *m_server; }

private:
    std::optional<Tessary::Tests::Tds::Response> ReadRows(const Tessary::Tests::Tds::Request& request) const;

    SampleDatabase m_database;
    std::unique_ptr<Tessary::Tests::Tds::TdsTestServer> m_server;
};

} // namespace Sample
