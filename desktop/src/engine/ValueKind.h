#pragma once

#include <QString>

namespace Tessary::Rowsmith {

// The kind of a compared column's values; decides reading, key order, sameness and display.
enum class ValueKind : int {
    Integer = 0,
    Decimal = 1,
    Float = 2,
    Bit = 3,
    Text = 4,
    Binary = 5,
    Date = 6,
    DateTime = 7,
    Time = 8,
    DateTimeOffset = 9,
    Guid = 10,
    Xml = 11,
    Variant = 12,
    Clr = 13,
};

// The member's name as messages spell it ("Xml", "Variant").
QString ToString(ValueKind kind);

} // namespace Tessary::Rowsmith
