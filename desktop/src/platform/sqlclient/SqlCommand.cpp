#include "platform/sqlclient/SqlCommand.h"

#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlDataReader.h"
#include "platform/sqlclient/SqlTransaction.h"
#include "platform/sqlclient/client/ResponseReader.h"
#include "platform/sqlclient/codec/Requests.h"
#include "platform/sqlclient/codec/types/ValueDecoder.h"

namespace Tessary::Platform::SqlClient {

namespace {

using Core::InvalidOperationException;

std::unique_ptr<Detail::ResponseReader> Send(const SqlCommand& command, const Core::CancellationToken& token)
{
    Core::ThrowIfCancellationRequested(token);
    if (!command.Connection())
        throw InvalidOperationException(QStringLiteral("The command has no connection."));
    Detail::Session& session = command.Connection()->Session();
    if (session.ReaderOpen)
        throw InvalidOperationException(
            QStringLiteral("There is already an open DataReader associated with this connection which must be closed first."));
    if (SqlTransaction* transaction = command.Transaction()) {
        if (transaction->Connection() != command.Connection())
            throw InvalidOperationException(QStringLiteral("This SqlTransaction has completed; it is no longer usable."));
    } else if (session.OwnedTransactionActive()) {
        throw InvalidOperationException(QStringLiteral(
            "The connection is in a local transaction: the command must be given that transaction."));
    }
    const Codec::Bytes request = command.Parameters().Count() == 0
        ? Codec::EncodeSqlBatch(command.CommandText(), session.TransactionDescriptor)
        : Codec::EncodeExecuteSql(command.CommandText(), command.Parameters(), session.TransactionDescriptor,
                                  session.DefaultCollation);
    session.ClearStop();
    Detail::Guarded(session, [&] {
        Detail::StopScope scope(session, token, command.CommandTimeout());
        session.SendMessage(command.Parameters().Count() == 0 ? Codec::PacketType::SqlBatch : Codec::PacketType::Rpc,
                            request);
    });
    auto response = std::make_unique<Detail::ResponseReader>(session, command.CommandTimeout());
    session.ActiveCommand = &command;
    return response;
}

} // namespace

SqlCommand::SqlCommand(QString text, SqlConnection* connection, SqlTransaction* transaction)
    : m_text(std::move(text)), m_connection(connection), m_transaction(transaction)
{
}

void SqlCommand::SetCommandTimeout(int seconds)
{
    if (seconds < 0)
        throw Core::ArgumentException(QStringLiteral("The time-out can not be negative."), QStringLiteral("seconds"));
    m_timeoutSeconds = seconds;
}

std::unique_ptr<SqlDataReader> SqlCommand::ExecuteReader(Core::CancellationToken token)
{
    auto response = Send(*this, token);
    response->Start(token);
    return std::make_unique<SqlDataReader>(std::move(response));
}

SqlValue SqlCommand::ExecuteScalar(Core::CancellationToken token)
{
    auto response = Send(*this, token);
    response->Start(token);
    SqlValue value;
    if (response->InResultSet() && response->FieldCount() > 0 && response->Read(token)) {
        const auto& slot = response->Row().Slots[0];
        if (!slot.Null)
            value = Codec::DecodeValue(response->Columns()[0].Type, response->Row().Bytes(0));
    }
    response->ReadToEnd(token);
    return value;
}

std::int64_t SqlCommand::ExecuteNonQuery(Core::CancellationToken token)
{
    auto response = Send(*this, token);
    response->ReadToEnd(token);
    return response->RecordsAffected();
}

void SqlCommand::Cancel()
{
    if (!m_connection)
        return;
    if (Detail::Session* session = m_connection->SessionIfOpen(); session && session->ActiveCommand == this)
        session->RequestStop(Detail::StopReason::UserCancel);
}

} // namespace Tessary::Platform::SqlClient
