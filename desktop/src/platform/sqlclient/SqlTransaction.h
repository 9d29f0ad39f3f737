#pragma once

#include "platform/core/Cancellation.h"

#include <cstdint>

namespace Tessary::Platform::SqlClient {

class SqlConnection;

// A local transaction (READ COMMITTED). Once committed, rolled back, or ended by the server
// (ENVCHANGE 10/17, XACT_ABORT) it is unusable: Connection() is null and commands bound to it fail.
// Destroying an active transaction rolls it back, ignoring failures.
class SqlTransaction {
public:
    SqlTransaction(SqlConnection& connection, std::uint64_t descriptor, std::uint64_t generation = 0);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // Commits, waiting for the answer as long as a command does by default, or at most
    // timeoutSeconds (0: for ever). Once the server said it committed (ENVCHANGE 9) the
    // transaction counts as committed, even when the connection breaks before the rest of the
    // answer: the failure is then not thrown. Without that word a broken connection leaves the
    // outcome unknown, and the failure is thrown.
    void Commit(Core::CancellationToken token = {});
    void Commit(Core::CancellationToken token, int timeoutSeconds);
    // After a failed Commit: whether the request went out. A commit that did not (the server had
    // already closed the connection) was not committed: the server rolls back a session it ended.
    bool CommitSent() const noexcept { return m_commitSent; }
    void CommitAsync(Core::CancellationToken token) { Commit(token); }
    void CommitAsync(Core::CancellationToken token, int timeoutSeconds) { Commit(token, timeoutSeconds); }
    void Rollback(Core::CancellationToken token = {});
    void RollbackAsync(Core::CancellationToken token) { Rollback(token); }

    // The connection while the transaction is still active on it; null otherwise.
    SqlConnection* Connection() const;
    bool IsActive() const { return Connection() != nullptr; }
    // MS-TDS 2.2.5.3.2 transaction descriptor.
    std::uint64_t Descriptor() const noexcept { return m_descriptor; }

private:
    void End(bool commit, Core::CancellationToken token, int timeoutSeconds);

    SqlConnection* m_connection;
    std::uint64_t m_descriptor;
    std::uint64_t m_generation;
    bool m_ended = false;
    bool m_commitSent = false;
};

} // namespace Tessary::Platform::SqlClient
