#include "platform/sqlclient/SqlCommand.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlDataReader.h"
#include "platform/sqlclient/SqlTransaction.h"
#include "platform/sqlclient/client/ResponseReader.h"
#include "platform/sqlclient/client/Session.h"
#include "platform/sqlclient/client/Transport.h"

namespace Tessary::Platform::SqlClient {

namespace {
[[noreturn]] void NotYet()
{
    throw Core::InvalidOperationException(QStringLiteral("The SQL Server client is not built yet."));
}
} // namespace

SqlConnection::SqlConnection(QString connectionString) : m_connectionString(std::move(connectionString)) {}
SqlConnection::SqlConnection(QString connectionString, SqlCredential credential)
    : m_connectionString(std::move(connectionString)), m_credential(std::move(credential)) {}
SqlConnection::SqlConnection(QString connectionString, std::shared_ptr<ITransportFactory> transports)
    : m_connectionString(std::move(connectionString)), m_transports(std::move(transports)) {}
SqlConnection::~SqlConnection() = default;
void SqlConnection::SetCredential(SqlCredential credential) { m_credential = std::move(credential); }
void SqlConnection::SetAccessTokenCallback(SqlAccessTokenCallback callback) { m_tokenCallback = std::move(callback); }
void SqlConnection::SetTrustedCaFile(QString pemPath) { m_caFile = std::move(pemPath); }
void SqlConnection::Open(Core::CancellationToken) { NotYet(); }
void SqlConnection::Close() {}
SqlConnectionState SqlConnection::State() const { return SqlConnectionState::Closed; }
QString SqlConnection::ServerVersion() const { return {}; }
QString SqlConnection::DataSource() const { return {}; }
QString SqlConnection::Database() const { return {}; }
int SqlConnection::PacketSize() const { return 0; }
const QList<SqlError>& SqlConnection::InfoMessages() const { static const QList<SqlError> none; return none; }
std::unique_ptr<SqlTransaction> SqlConnection::BeginTransaction(Core::CancellationToken) { NotYet(); }
Detail::Session& SqlConnection::Session() { NotYet(); }

SqlCommand::SqlCommand(QString text, SqlConnection* connection, SqlTransaction* transaction)
    : m_text(std::move(text)), m_connection(connection), m_transaction(transaction) {}
void SqlCommand::SetCommandTimeout(int seconds)
{
    if (seconds < 0)
        throw Core::ArgumentException(QStringLiteral("The time-out can not be negative."), QStringLiteral("seconds"));
    m_timeoutSeconds = seconds;
}
std::unique_ptr<SqlDataReader> SqlCommand::ExecuteReader(Core::CancellationToken) { NotYet(); }
SqlValue SqlCommand::ExecuteScalar(Core::CancellationToken) { NotYet(); }
std::int64_t SqlCommand::ExecuteNonQuery(Core::CancellationToken) { NotYet(); }
void SqlCommand::Cancel() {}

SqlDataReader::SqlDataReader(std::unique_ptr<Detail::ResponseReader> response) : m_response(std::move(response)) {}
SqlDataReader::~SqlDataReader() = default;
bool SqlDataReader::Read(Core::CancellationToken) { NotYet(); }
bool SqlDataReader::NextResult(Core::CancellationToken) { NotYet(); }
void SqlDataReader::Close() {}
bool SqlDataReader::IsClosed() const { return true; }
int SqlDataReader::FieldCount() const { NotYet(); }
bool SqlDataReader::HasRows() const { NotYet(); }
std::int64_t SqlDataReader::RecordsAffected() const { NotYet(); }
QString SqlDataReader::GetName(int) const { NotYet(); }
QString SqlDataReader::GetDataTypeName(int) const { NotYet(); }
const SqlColumn& SqlDataReader::GetColumn(int) const { NotYet(); }
int SqlDataReader::GetOrdinal(const QString&) const { NotYet(); }
bool SqlDataReader::IsDBNull(int) const { NotYet(); }
QString SqlDataReader::GetString(int) const { NotYet(); }
bool SqlDataReader::GetBoolean(int) const { NotYet(); }
std::uint8_t SqlDataReader::GetByte(int) const { NotYet(); }
std::int16_t SqlDataReader::GetInt16(int) const { NotYet(); }
std::int32_t SqlDataReader::GetInt32(int) const { NotYet(); }
std::int64_t SqlDataReader::GetInt64(int) const { NotYet(); }
float SqlDataReader::GetFloat(int) const { NotYet(); }
double SqlDataReader::GetDouble(int) const { NotYet(); }
QByteArray SqlDataReader::GetBytes(int) const { NotYet(); }
DateTime SqlDataReader::GetDateTime(int) const { NotYet(); }
TimeSpan SqlDataReader::GetTimeSpan(int) const { NotYet(); }
DateTimeOffset SqlDataReader::GetDateTimeOffset(int) const { NotYet(); }
Guid SqlDataReader::GetGuid(int) const { NotYet(); }
SqlDecimal SqlDataReader::GetSqlDecimal(int) const { NotYet(); }
SqlMoney SqlDataReader::GetSqlMoney(int) const { NotYet(); }
SqlValue SqlDataReader::GetValue(int) const { NotYet(); }
QByteArrayView SqlDataReader::GetRawBytes(int) const { NotYet(); }

SqlTransaction::SqlTransaction(SqlConnection& connection, std::uint64_t descriptor)
    : m_connection(&connection), m_descriptor(descriptor) {}
SqlTransaction::~SqlTransaction() = default;
void SqlTransaction::Commit(Core::CancellationToken) { NotYet(); }
void SqlTransaction::Rollback(Core::CancellationToken) { NotYet(); }
SqlConnection* SqlTransaction::Connection() const { return m_ended ? nullptr : m_connection; }
void SqlTransaction::End(bool, Core::CancellationToken) { NotYet(); }

} // namespace Tessary::Platform::SqlClient
