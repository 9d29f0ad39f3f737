#pragma once

#include "engine/Sync/ISyncWriter.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlException.h"
#include "platform/sqlclient/SqlTransaction.h"

#include <QStringList>

#include <memory>

namespace Tessary::Rowsmith {

// Runs a synchronisation on the target in one transaction, sending the statements in batches;
// only EndAsync commits. Dispose (or destruction) rolls back whatever was not committed, so the
// target keeps no part of a failed or cancelled run. The connection stays the caller's.
class SyncRunner : public ISyncWriter {
public:
    static constexpr qint64 BatchCharacters = 4'000'000;

    SyncRunner(Platform::SqlClient::SqlConnection& connection, qint32 statementsPerBatch)
        : m_connection(connection), m_statementsPerBatch(statementsPerBatch) {}
    ~SyncRunner() override;
    SyncRunner(const SyncRunner&) = delete;
    SyncRunner& operator=(const SyncRunner&) = delete;

    void BeginAsync(const SyncHeader& header, Platform::Core::CancellationToken token) override;
    void CommentAsync(const QString&, Platform::Core::CancellationToken) override {}
    void StatementAsync(const QString& sql, Platform::Core::CancellationToken token) override;
    // What SQL Server takes in one batch: 65,536 packets of the connection's size, less their
    // headers and the request's own.
    qint64 MaxStatementBytes() const override;
    // Sends the rest and commits. The commit itself is not cancellable and waits for its answer
    // without a time-out: once it reached the server the outcome must be known, never "nothing
    // was changed". When the connection is lost before any answer, it returns with
    // CommitUnconfirmed() set: the target may hold every change. A commit the server refused
    // rolls back and throws RowsmithException.
    void EndAsync(Platform::Core::CancellationToken token) override;
    bool CommitUnconfirmed() const noexcept { return m_unconfirmed; }
    // Rolls back an uncommitted transaction that the server has not already ended; a second call
    // does nothing.
    void DisposeAsync() noexcept;

private:
    void FlushAsync(Platform::Core::CancellationToken token);
    [[noreturn]] void RollBackAndThrow(const Platform::SqlClient::SqlException& failure);

    Platform::SqlClient::SqlConnection& m_connection;
    qint32 m_statementsPerBatch;
    QStringList m_pending;
    qint64 m_pendingCharacters = 0;
    std::unique_ptr<Platform::SqlClient::SqlTransaction> m_transaction;
    bool m_committed = false;
    bool m_unconfirmed = false;
};

} // namespace Tessary::Rowsmith
