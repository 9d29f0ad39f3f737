#pragma once

#include <QString>
#include <exception>

// The "Sql" area of the diagnostics log.
namespace Tessary::Sql::SqlLog {

void Write(const QString& text);
// Logs text + " failed: " + the failure's description.
void Error(const QString& text, const std::exception_ptr& failure);

} // namespace Tessary::Sql::SqlLog
