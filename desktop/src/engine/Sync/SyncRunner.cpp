#include "engine/Sync/SyncRunner.h"

#include "engine/RowsmithException.h"
#include "foundation/Diagnostics/SecretScrubber.h"
#include "platform/core/Exceptions.h"
#include "platform/sqlclient/SqlCommand.h"
#include "platform/sqlclient/SqlException.h"

namespace Tessary::Rowsmith {

using Platform::Core::CancellationToken;
using Platform::SqlClient::SqlCommand;

SyncRunner::~SyncRunner()
{
    DisposeAsync();
}

void SyncRunner::BeginAsync(const SyncHeader&, CancellationToken token)
{
    SqlCommand set(QStringLiteral("SET XACT_ABORT ON; SET NOCOUNT ON;"), &m_connection);
    set.ExecuteNonQueryAsync(token);
    m_transaction = m_connection.BeginTransactionAsync(token);
}

void SyncRunner::StatementAsync(const QString& sql, CancellationToken token)
{
    if (!m_pending.isEmpty() && m_pendingCharacters + sql.size() > BatchCharacters)
        FlushAsync(token);
    m_pending.append(sql);
    m_pendingCharacters += sql.size();
    if (m_pending.size() >= m_statementsPerBatch)
        FlushAsync(token);
}

qint64 SyncRunner::MaxStatementBytes() const
{
    constexpr qint64 Packets = 65536, PacketHeader = 8, RequestHeaders = 22;
    const qint64 packet = m_connection.PacketSize();
    return packet <= PacketHeader ? 0 : Packets * (packet - PacketHeader) - RequestHeaders;
}

void SyncRunner::FlushAsync(CancellationToken token)
{
    if (m_pending.isEmpty())
        return;
    // Once disposed there is no transaction left, and a batch would run on its own.
    if (!m_transaction)
        throw Platform::Core::InvalidOperationException(QStringLiteral("The sync has already ended."));
    SqlCommand batch(m_pending.join(u'\n'), &m_connection, m_transaction.get());
    batch.SetCommandTimeout(0);
    try {
        batch.ExecuteNonQueryAsync(token);
    } catch (const Platform::SqlClient::SqlException& e) {
        RollBackAndThrow(e);
    }
    m_pending.clear();
    m_pendingCharacters = 0;
}

void SyncRunner::EndAsync(CancellationToken token)
{
    FlushAsync(token);
    if (!m_transaction)
        throw Platform::Core::InvalidOperationException(QStringLiteral("The sync has already ended."));
    // A cancel that came before the commit still rolls back; the commit itself runs to its answer,
    // however long a slow log flush or a synchronous replica makes it wait, like the batches.
    Platform::Core::ThrowIfCancellationRequested(token);
    try {
        m_transaction->CommitAsync({}, 0);
    } catch (const Platform::SqlClient::SqlException& e) {
        // Refused, or never sent because the server had already gone: rolled back.
        if (m_connection.State() != Platform::SqlClient::SqlConnectionState::Broken || !m_transaction->CommitSent())
            RollBackAndThrow(e);
        // Sent, and no word of its outcome: the server may have committed. A rollback can no
        // longer be sent, and a failure would claim the target is as it was.
        m_committed = true;
        m_unconfirmed = true;
        return;
    }
    m_committed = true;
}

void SyncRunner::RollBackAndThrow(const Platform::SqlClient::SqlException& failure)
{
    DisposeAsync();
    throw RowsmithException(QStringLiteral("The sync failed and was rolled back, so the target is as it was: ") +
                            Core::Diagnostics::SecretScrubber::WithoutSqlValues(failure.Message()));
}

void SyncRunner::DisposeAsync() noexcept
{
    if (!m_transaction)
        return;
    if (!m_committed && m_transaction->IsActive() &&
        m_connection.State() == Platform::SqlClient::SqlConnectionState::Open) {
        // No token: the rollback must run even after the run's token was cancelled. Should it
        // fail, the server still rolls back when the connection closes.
        try {
            m_transaction->RollbackAsync({});
        } catch (...) {
        }
    }
    m_transaction.reset();
}

} // namespace Tessary::Rowsmith
