#include "sql-access/SqlLog.h"

#if __has_include("foundation/Diagnostics/DiagnosticLog.h")
#include "foundation/Diagnostics/DiagnosticLog.h"
#define TESSARY_SQL_HAS_LOG 1
#endif

namespace Tessary::Sql::SqlLog {

void Write([[maybe_unused]] const QString& text)
{
#ifdef TESSARY_SQL_HAS_LOG
    Core::Diagnostics::DiagnosticLog::Write(QStringLiteral("Sql"), text);
#endif
}

void Error([[maybe_unused]] const QString& text, [[maybe_unused]] const std::exception_ptr& failure)
{
#ifdef TESSARY_SQL_HAS_LOG
    Core::Diagnostics::DiagnosticLog::Error(QStringLiteral("Sql"), text, failure);
#endif
}

} // namespace Tessary::Sql::SqlLog
