#pragma once

#include "platform/sqlclient/SqlCommand.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlDataReader.h"
#include "support/tds/TdsTestServer.h"

#include <memory>

namespace Tessary::Tests::SqlClient {

using namespace Tessary::Platform::SqlClient;

// A connection string for the test server on 127.0.0.1 with encryption and a trusted test CA.
inline QString ConnectionStringFor(const Tds::TdsTestServer& server, const QString& extra = {})
{
    return QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=master;Encrypt=True;"
                          "Trust Server Certificate=False;Application Name=Tessary;Connect Timeout=10")
               .arg(server.Port())
        + (extra.isEmpty() ? QString() : u';' + extra);
}

inline std::unique_ptr<SqlConnection> OpenTo(const Tds::TdsTestServer& server, const QString& extra = {})
{
    auto connection = std::make_unique<SqlConnection>(ConnectionStringFor(server, extra),
                                                      SqlCredential(server.Options().userName, server.Options().password));
    connection->SetTrustedCaFile(server.CaFile());
    connection->Open();
    return connection;
}

inline Tds::ServerOptions EncryptedServer()
{
    Tds::ServerOptions options;
    options.encryption = Tds::Encryption::Required;
    return options;
}

// How many ATTENTION packets the server has received so far.
inline std::size_t Attentions(const Tds::TdsTestServer& server)
{
    std::size_t n = 0;
    for (const auto& r : server.Requests())
        n += r.kind == Tds::Request::Kind::Attention;
    return n;
}

} // namespace Tessary::Tests::SqlClient
