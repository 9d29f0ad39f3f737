#pragma once

#include <QString>

namespace Tessary::Rowsmith {

// The text kept as a failed table's error: the failure's message with the row values that SQL
// Server quotes in it taken out.
QString TableErrorText(const QString& message);

} // namespace Tessary::Rowsmith
