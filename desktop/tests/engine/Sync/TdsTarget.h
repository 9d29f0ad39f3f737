#pragma once

#include "platform/sqlclient/SqlConnection.h"
#include "support/tds/TdsTestServer.h"

#include <memory>

// A client connection to the TDS test server on 127.0.0.1, signed in as its test user.
namespace Tessary::Rowsmith::Testing {

inline std::unique_ptr<Platform::SqlClient::SqlConnection> OpenTo(const Tests::Tds::TdsTestServer& server)
{
    auto connection = std::make_unique<Platform::SqlClient::SqlConnection>(
        QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=master;Encrypt=False;Connect Timeout=10").arg(server.Port()),
        Platform::SqlClient::SqlCredential(server.Options().userName, server.Options().password));
    connection->SetTrustedCaFile(server.CaFile());
    connection->Open();
    return connection;
}

} // namespace Tessary::Rowsmith::Testing
