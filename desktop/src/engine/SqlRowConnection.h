#pragma once

#include "engine/RowConnection.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlTransaction.h" // SqlConnection.h needs it complete

#include <memory>

namespace Tessary::Rowsmith {

// A SQL Server client connection as a row connection; closes it when destroyed.
class SqlRowConnection : public RowConnection {
public:
    explicit SqlRowConnection(std::unique_ptr<Platform::SqlClient::SqlConnection> connection);
    ~SqlRowConnection() override;

    std::unique_ptr<RowCommand> CreateCommand(const QString& text) override;
    Platform::SqlClient::SqlConnection& Connection() noexcept { return *m_connection; }
    Platform::SqlClient::SqlConnection* Client() noexcept override { return m_connection.get(); }

private:
    std::unique_ptr<Platform::SqlClient::SqlConnection> m_connection;
};

} // namespace Tessary::Rowsmith
