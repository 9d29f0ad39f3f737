#include "platform/sqlclient/SqlException.h"

#include <QStringList>

namespace Tessary::Platform::SqlClient {

namespace {

QString JoinMessages(const QList<SqlError>& errors)
{
    QStringList lines;
    for (const SqlError& error : errors)
        lines << error.Message;
    return lines.join(u'\n');
}

const SqlError& FirstOf(const QList<SqlError>& errors)
{
    static const SqlError none;
    return errors.isEmpty() ? none : errors.front();
}

} // namespace

SqlException::SqlException(QList<SqlError> errors, std::exception_ptr inner)
    : Exception(JoinMessages(errors), std::move(inner)), m_errors(std::move(errors))
{
}

SqlException SqlException::Client(QString message, int number, std::exception_ptr inner, std::uint8_t errorClass)
{
    SqlError error;
    error.Number = number;
    error.Class = errorClass;
    error.Message = std::move(message);
    return SqlException({error}, std::move(inner));
}

SqlException SqlException::Timeout()
{
    return Client(QStringLiteral("Execution Timeout Expired. The timeout period elapsed prior to completion of "
                                 "the operation or the server is not responding."),
                  TimeoutNumber, std::make_exception_ptr(Core::TimeoutException(QStringLiteral(
                                     "The command time-out elapsed."))),
                  11);
}

int SqlException::Number() const { return FirstOf(m_errors).Number; }
std::uint8_t SqlException::Class() const { return FirstOf(m_errors).Class; }
std::uint8_t SqlException::State() const { return FirstOf(m_errors).State; }
QString SqlException::Server() const { return FirstOf(m_errors).Server; }
QString SqlException::Procedure() const { return FirstOf(m_errors).Procedure; }
int SqlException::LineNumber() const { return FirstOf(m_errors).LineNumber; }

bool SqlException::IsDeadlock() const
{
    for (const SqlError& error : m_errors)
        if (error.Number == 1205)
            return true;
    return false;
}

} // namespace Tessary::Platform::SqlClient
