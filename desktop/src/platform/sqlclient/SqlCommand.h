#pragma once

#include "platform/core/Cancellation.h"
#include "platform/sqlclient/SqlDataReader.h"
#include "platform/sqlclient/SqlParameter.h"
#include "platform/sqlclient/SqlValues.h"

#include <QString>

#include <memory>

namespace Tessary::Platform::SqlClient {

class SqlConnection;
class SqlDataReader;
class SqlTransaction;

// A T-SQL batch, or sp_executesql when it has parameters.
class SqlCommand {
public:
    static constexpr int DefaultTimeoutSeconds = 30;

    SqlCommand() = default;
    explicit SqlCommand(QString text, SqlConnection* connection = nullptr, SqlTransaction* transaction = nullptr);

    const QString& CommandText() const noexcept { return m_text; }
    void SetCommandText(QString text) { m_text = std::move(text); }
    SqlConnection* Connection() const noexcept { return m_connection; }
    void SetConnection(SqlConnection* connection) { m_connection = connection; }
    SqlTransaction* Transaction() const noexcept { return m_transaction; }
    void SetTransaction(SqlTransaction* transaction) { m_transaction = transaction; }
    // Seconds; 0 waits for ever. Expiry fails with SqlException number -2.
    int CommandTimeout() const noexcept { return m_timeoutSeconds; }
    void SetCommandTimeout(int seconds);
    SqlParameterCollection& Parameters() noexcept { return m_parameters; }
    const SqlParameterCollection& Parameters() const noexcept { return m_parameters; }

    // Sends the request and reads up to the first result set (or the end). SQL errors of the
    // response fail here when no result set comes before them.
    std::unique_ptr<SqlDataReader> ExecuteReader(Core::CancellationToken token = {});
    std::unique_ptr<SqlDataReader> ExecuteReaderAsync(Core::CancellationToken token) { return ExecuteReader(token); }
    // The first column of the first row, or NULL (monostate) when there is none.
    SqlValue ExecuteScalar(Core::CancellationToken token = {});
    SqlValue ExecuteScalarAsync(Core::CancellationToken token) { return ExecuteScalar(token); }
    // Rows affected by the statements that report a count, -1 when none does.
    std::int64_t ExecuteNonQuery(Core::CancellationToken token = {});
    std::int64_t ExecuteNonQueryAsync(Core::CancellationToken token) { return ExecuteNonQuery(token); }

    // From any thread: asks the server to stop the running request (ATTENTION). The running call
    // then fails with SqlException "Operation cancelled by user.".
    void Cancel();

private:
    QString m_text;
    SqlConnection* m_connection = nullptr;
    SqlTransaction* m_transaction = nullptr;
    int m_timeoutSeconds = DefaultTimeoutSeconds;
    SqlParameterCollection m_parameters;
};

} // namespace Tessary::Platform::SqlClient
