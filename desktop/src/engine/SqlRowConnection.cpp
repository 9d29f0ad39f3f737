#include "engine/SqlRowConnection.h"

#include "engine/SqlRowReader.h"
#include "platform/sqlclient/SqlCommand.h"

namespace Tessary::Rowsmith {

namespace {

class SqlRowCommand : public RowCommand {
public:
    SqlRowCommand(const QString& text, Platform::SqlClient::SqlConnection& connection) : m_command(text, &connection)
    {
        // Row reads of big tables may take long: no command time-out.
        m_command.SetCommandTimeout(0);
    }

    std::unique_ptr<RowReader> ExecuteReaderAsync(Platform::Core::CancellationToken token) override
    {
        return std::make_unique<SqlRowReader>(m_command.ExecuteReaderAsync(token));
    }

    void Cancel() override
    {
        // Cancelling is best effort on a path that already ends; it must not hide the failure.
        try {
            m_command.Cancel();
        } catch (...) {
        }
    }

private:
    Platform::SqlClient::SqlCommand m_command;
};

} // namespace

SqlRowConnection::SqlRowConnection(std::unique_ptr<Platform::SqlClient::SqlConnection> connection)
    : m_connection(std::move(connection))
{
}

SqlRowConnection::~SqlRowConnection()
{
    try {
        m_connection->Close();
    } catch (...) {
    }
}

std::unique_ptr<RowCommand> SqlRowConnection::CreateCommand(const QString& text)
{
    return std::make_unique<SqlRowCommand>(text, *m_connection);
}

} // namespace Tessary::Rowsmith
