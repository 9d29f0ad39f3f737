#include "sql-access/SqlLog.h"

#include "foundation/Diagnostics/DiagnosticLog.h"

namespace Tessary::Sql::SqlLog {

void Write(const QString& text)
{
    Core::Diagnostics::DiagnosticLog::Write(QStringLiteral("Sql"), text);
}

void Error(const QString& text, const std::exception_ptr& failure)
{
    Core::Diagnostics::DiagnosticLog::Error(QStringLiteral("Sql"), text, failure);
}

} // namespace Tessary::Sql::SqlLog
