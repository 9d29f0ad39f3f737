#pragma once

#include "platform/core/Cancellation.h"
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

// An encrypted client connection to one database of the TDS test server, opened with the token.
inline std::unique_ptr<Platform::SqlClient::SqlConnection> OpenDatabase(const Tests::Tds::TdsTestServer& server,
                                                                        const QString& database,
                                                                        const Platform::Core::CancellationToken& token)
{
    auto connection = std::make_unique<Platform::SqlClient::SqlConnection>(
        QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=%2;Encrypt=True").arg(server.Port()).arg(database),
        Platform::SqlClient::SqlCredential(server.Options().userName, server.Options().password));
    connection->SetTrustedCaFile(server.CaFile());
    connection->Open(token);
    return connection;
}

} // namespace Tessary::Rowsmith::Testing
