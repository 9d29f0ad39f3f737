#include "platform/sqlclient/SqlTransaction.h"

#include "platform/core/Exceptions.h"
#include "platform/sqlclient/SqlCommand.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/client/ResponseReader.h"
#include "platform/sqlclient/codec/Requests.h"

namespace Tessary::Platform::SqlClient {

SqlTransaction::SqlTransaction(SqlConnection& connection, std::uint64_t descriptor, std::uint64_t generation)
    : m_connection(&connection), m_descriptor(descriptor), m_generation(generation)
{
}

SqlTransaction::~SqlTransaction()
{
    if (!IsActive())
        return;
    try {
        Rollback({});
    } catch (...) {
        // A failed rollback leaves the transaction to the server, which rolls it back when the
        // session ends.
    }
}

SqlConnection* SqlTransaction::Connection() const
{
    if (m_ended)
        return nullptr;
    const Detail::Session* session = m_connection->SessionIfOpen();
    if (!session || session->TransactionDescriptor != m_descriptor
        || (m_generation != 0 && session->TransactionGeneration != m_generation))
        return nullptr;
    return m_connection;
}

void SqlTransaction::Commit(Core::CancellationToken token) { End(true, token, SqlCommand::DefaultTimeoutSeconds); }
void SqlTransaction::Commit(Core::CancellationToken token, int timeoutSeconds) { End(true, token, timeoutSeconds); }
void SqlTransaction::Rollback(Core::CancellationToken token) { End(false, token, SqlCommand::DefaultTimeoutSeconds); }

void SqlTransaction::End(bool commit, Core::CancellationToken token, int timeoutSeconds)
{
    if (!IsActive())
        throw Core::InvalidOperationException(QStringLiteral("This SqlTransaction has completed; it is no longer usable."));
    Detail::Session& session = m_connection->Session();
    if (session.ReaderOpen)
        throw Core::InvalidOperationException(
            QStringLiteral("There is already an open DataReader associated with this connection which must be closed first."));
    session.ClearStop();
    Detail::Guarded(session, [&] {
        // A commit written to a connection the server already closed would look sent and then
        // unanswered, though it can not have reached the server.
        if (commit && session.PeerClosed())
            throw Core::IOException(QStringLiteral("The server closed the connection."));
        session.SetDeadline({});
        session.SendMessage(Codec::PacketType::TransactionManager,
                            Codec::EncodeTransactionRequest(commit ? Codec::TransactionRequest::Commit
                                                                   : Codec::TransactionRequest::Rollback,
                                                            m_descriptor));
    });
    m_commitSent = commit;
    Detail::ResponseReader response(session, timeoutSeconds);
    try {
        response.ReadToEnd(token);
    } catch (...) {
        if (!commit || session.LastCommitted != m_descriptor)
            throw;
        // The server committed; what went wrong after its word changes nothing of that.
        m_ended = true;
        session.OwnedTransaction = 0;
        return;
    }
    m_ended = true;
    if (session.TransactionDescriptor == m_descriptor)
        session.TransactionDescriptor = 0; // a server that acknowledged without ENVCHANGE
    session.OwnedTransaction = 0;
}

} // namespace Tessary::Platform::SqlClient
