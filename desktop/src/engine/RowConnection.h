#pragma once

#include "engine/RowReader.h"
#include "platform/core/Cancellation.h"

#include <QString>

#include <memory>

namespace Tessary::Platform::SqlClient { class SqlConnection; }

namespace Tessary::Rowsmith {

// One command on a row connection. Its reader must be destroyed before the command.
class RowCommand {
public:
    virtual ~RowCommand() = default;
    // Runs the statement (no command time-out) and opens its rows.
    virtual std::unique_ptr<RowReader> ExecuteReaderAsync(Platform::Core::CancellationToken token) = 0;
    // Asks the server to stop sending rows; harmless when nothing runs.
    virtual void Cancel() = 0;
};

// An open connection to one side, as the merge uses it: the seam between the engine and the SQL
// Server client, so that tests can script both sides.
class RowConnection {
public:
    virtual ~RowConnection() = default;
    virtual std::unique_ptr<RowCommand> CreateCommand(const QString& text) = 0;
    // The SQL Server client connection underneath, which the live sync runs its transaction on;
    // none for sides that only give rows.
    virtual Platform::SqlClient::SqlConnection* Client() noexcept { return nullptr; }
};

} // namespace Tessary::Rowsmith
