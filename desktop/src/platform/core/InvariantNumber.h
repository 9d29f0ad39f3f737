#pragma once

#include <QString>
#include <QtGlobal>

// Numbers as the program shows them, whatever the user's locale.
namespace Tessary::Platform::Core::InvariantNumber {

// Decimal digits in groups of three separated by ",": 1234567 → "1,234,567", -1000 → "-1,000".
QString WithThousands(qint64 value);

} // namespace Tessary::Platform::Core::InvariantNumber
