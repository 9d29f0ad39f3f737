#pragma once

#include "platform/core/Cancellation.h"
#include "platform/sqlclient/SqlCredential.h"
#include "platform/sqlclient/SqlException.h"
#include "platform/sqlclient/SqlTransaction.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Tessary::Platform::SqlClient {

class SqlTransaction;
class ITransportFactory;
namespace Detail { class Connector; class Session; }

// An Entra access token and when it stops being valid.
struct SqlAccessToken {
    QString Token;
    std::chrono::system_clock::time_point ExpiresOn;
};

// Asked during login for a token for the resource and authority the server names (FEDAUTHINFO).
// May run on any thread; should honour the token and throw to fail the open.
using SqlAccessTokenCallback =
    std::function<SqlAccessToken(const QString& resource, const QString& authority, Core::CancellationToken)>;

enum class SqlConnectionState : std::uint8_t { Closed, Open, Broken };

// One TDS 7.4 session to SQL Server over TCP and TLS. No pooling and no MARS: one command (one
// open reader) at a time. Not thread-safe apart from SqlCommand::Cancel.
class SqlConnection {
public:
    explicit SqlConnection(QString connectionString);
    SqlConnection(QString connectionString, SqlCredential credential);
    // Tests: every TCP connection goes through the given factory.
    SqlConnection(QString connectionString, std::shared_ptr<ITransportFactory> transports);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    void SetCredential(SqlCredential credential);
    void SetAccessTokenCallback(SqlAccessTokenCallback callback);
    // Tests: trust certificates issued by this CA file (PEM) instead of the system's CAs.
    void SetTrustedCaFile(QString pemPath);

    // Connects, negotiates TLS, signs in and follows routing, all within Connect Timeout.
    // Fails with SqlException (inner: the network, TLS or protocol cause) or, when the token is
    // cancelled, OperationCanceledException.
    void Open(Core::CancellationToken token = {});
    void OpenAsync(Core::CancellationToken token) { Open(token); }
    // Ends the session; harmless when already closed.
    void Close();

    SqlConnectionState State() const;
    const QString& ConnectionString() const noexcept { return m_connectionString; }
    // "16.00.4135" once open.
    QString ServerVersion() const;
    // The server as the connection string named it.
    QString DataSource() const;
    // The current database as the server last reported it.
    QString Database() const;
    int PacketSize() const;
    // The INFO messages (class 10 or less) of the last command, in order.
    const QList<SqlError>& InfoMessages() const;

    // Begins a local transaction at READ COMMITTED.
    std::unique_ptr<SqlTransaction> BeginTransaction(Core::CancellationToken token = {});
    std::unique_ptr<SqlTransaction> BeginTransactionAsync(Core::CancellationToken token)
    {
        return BeginTransaction(token);
    }

    // Internal: the negotiated session commands and readers run over; fails when not open.
    Detail::Session& Session();
    // Internal: the session, or null when closed or broken.
    Detail::Session* SessionIfOpen() const;

private:
    QString m_connectionString;
    std::optional<SqlCredential> m_credential;
    SqlAccessTokenCallback m_tokenCallback;
    QString m_caFile;
    std::shared_ptr<ITransportFactory> m_transports;
    std::unique_ptr<Detail::Session> m_session;
};

} // namespace Tessary::Platform::SqlClient
