#include "platform/sqlclient/SqlConnection.h"

#include "platform/sqlclient/SqlConnectionString.h"
#include "platform/sqlclient/client/Connector.h"
#include "platform/sqlclient/client/ResponseReader.h"
#include "platform/sqlclient/SqlCommand.h"
#include "platform/sqlclient/client/Transport.h"
#include "platform/sqlclient/codec/Requests.h"

namespace Tessary::Platform::SqlClient {

SqlConnection::SqlConnection(QString connectionString)
    : m_connectionString(std::move(connectionString)), m_transports(SocketTransports())
{
    SqlConnectionString::Parse(m_connectionString); // refuse a bad string at once
}

SqlConnection::SqlConnection(QString connectionString, SqlCredential credential) : SqlConnection(std::move(connectionString))
{
    m_credential = std::move(credential);
}

SqlConnection::SqlConnection(QString connectionString, std::shared_ptr<ITransportFactory> transports)
    : m_connectionString(std::move(connectionString)), m_transports(std::move(transports))
{
    SqlConnectionString::Parse(m_connectionString);
}

SqlConnection::~SqlConnection() { Close(); }

void SqlConnection::SetCredential(SqlCredential credential) { m_credential = std::move(credential); }
void SqlConnection::SetAccessTokenCallback(SqlAccessTokenCallback callback) { m_tokenCallback = std::move(callback); }
void SqlConnection::SetTrustedCaFile(QString pemPath) { m_caFile = std::move(pemPath); }

void SqlConnection::Open(Core::CancellationToken token)
{
    if (m_session && !m_session->Broken)
        throw Core::InvalidOperationException(QStringLiteral("The connection is already open."));
    m_session.reset();
    Detail::ConnectRequest request;
    request.Options = SqlConnectionString::Parse(m_connectionString);
    request.Credential = m_credential ? &*m_credential : nullptr;
    request.TokenCallback = m_tokenCallback;
    request.CaFile = m_caFile;
    request.Transports = m_transports.get();
    try {
        m_session = Detail::Connect(request, token);
    } catch (const SqlException&) {
        throw;
    } catch (const Core::OperationCanceledException&) {
        throw;
    } catch (const Core::TlsAuthenticationException& e) {
        throw SqlException::Client(
            QStringLiteral("A connection was made to the server, but TLS failed: %1").arg(e.Message()), 0,
            std::current_exception());
    } catch (const Core::TimeoutException& e) {
        throw SqlException::Client(QStringLiteral("Connection Timeout Expired: %1").arg(e.Message()),
                                   SqlException::TimeoutNumber, std::current_exception());
    } catch (const Core::IOException& e) {
        throw SqlException::Client(
            QStringLiteral("A network-related error occurred while connecting to SQL Server: %1").arg(e.Message()), 0,
            std::current_exception());
    } catch (const TdsProtocolException& e) {
        throw SqlException::Client(QStringLiteral("The server's answer to the sign-in was not valid: %1").arg(e.Message()),
                                   0, std::current_exception());
    } catch (const Core::UnauthorizedAccessException& e) {
        throw SqlException::Client(QStringLiteral("Integrated security failed: %1").arg(e.Message()), 0,
                                   std::current_exception());
    }
}

void SqlConnection::Close()
{
    // No logout token exists in TDS: closing the socket ends the session (and rolls back).
    m_session.reset();
}

SqlConnectionState SqlConnection::State() const
{
    if (!m_session)
        return SqlConnectionState::Closed;
    return m_session->Broken ? SqlConnectionState::Broken : SqlConnectionState::Open;
}

QString SqlConnection::ServerVersion() const { return m_session ? m_session->ServerVersion : QString(); }

QString SqlConnection::DataSource() const
{
    if (m_session)
        return m_session->DataSource;
    try {
        return SqlConnectionString::Parse(m_connectionString).DataSource;
    } catch (const Core::Exception&) {
        return {};
    }
}

QString SqlConnection::Database() const { return m_session ? m_session->Database : QString(); }
int SqlConnection::PacketSize() const { return m_session ? int(m_session->PacketSize) : 0; }

const QList<SqlError>& SqlConnection::InfoMessages() const
{
    static const QList<SqlError> none;
    return m_session ? m_session->InfoMessages : none;
}

Detail::Session& SqlConnection::Session()
{
    if (!m_session)
        throw Core::InvalidOperationException(QStringLiteral("The connection is not open."));
    if (m_session->Broken) {
        // The failure that broke it says what happened; "broken" alone would hide it.
        if (m_session->BrokenBy)
            std::rethrow_exception(m_session->BrokenBy);
        throw Core::InvalidOperationException(QStringLiteral("The connection is broken and can not be used."));
    }
    return *m_session;
}

Detail::Session* SqlConnection::SessionIfOpen() const
{
    return m_session && !m_session->Broken ? m_session.get() : nullptr;
}

std::unique_ptr<SqlTransaction> SqlConnection::BeginTransaction(Core::CancellationToken token)
{
    Detail::Session& session = Session();
    if (session.ReaderOpen)
        throw Core::InvalidOperationException(
            QStringLiteral("There is already an open DataReader associated with this connection which must be closed first."));
    if (session.TransactionDescriptor != 0)
        throw Core::InvalidOperationException(QStringLiteral("The connection is already in a transaction."));
    session.ClearStop();
    const std::uint64_t generation = session.TransactionGeneration;
    Detail::Guarded(session, [&] {
        session.SetDeadline({});
        session.SendMessage(Codec::PacketType::TransactionManager,
                            Codec::EncodeTransactionRequest(Codec::TransactionRequest::Begin, 0));
    });
    Detail::ResponseReader response(session, SqlCommand::DefaultTimeoutSeconds);
    response.ReadToEnd(token);
    if (session.TransactionGeneration == generation || session.TransactionDescriptor == 0)
        throw SqlException::Client(QStringLiteral("The server did not begin a transaction."), 0, nullptr, 16);
    session.OwnedTransaction = session.TransactionGeneration;
    return std::make_unique<SqlTransaction>(*this, session.TransactionDescriptor, session.TransactionGeneration);
}

} // namespace Tessary::Platform::SqlClient
