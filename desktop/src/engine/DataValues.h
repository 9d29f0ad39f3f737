#pragma once

#include "engine/DataValue.h"
#include "engine/ValueKind.h"

#include <QByteArray>
#include <QString>

namespace Tessary::Rowsmith {

class RowReader;

// Reading, key order, sameness and display of values by kind. Stateless.
class DataValues {
public:
    DataValues() = delete;

    // The kind of a type's family; ArgumentException (parameter "Type") for a type without one.
    static ValueKind Kind(const QString& type);
    // Column index of the reader's current row as a value of the kind (NULL is monostate).
    static DataValue Read(const RowReader& reader, int index, ValueKind kind);
    // Key order: negative, zero or positive; NULL first. Xml and Variant can not be keys.
    static int Order(ValueKind kind, const DataValue& a, const DataValue& b);
    static bool Same(ValueKind kind, const DataValue& a, const DataValue& b);
    // The grid's text of a value.
    static QString Display(const DataValue& value);

    static QString TrimEnd(const QString& text);
    static int OrderBytes(const QByteArray& a, const QByteArray& b) noexcept;
    static bool SameVariant(const DataValue& a, const DataValue& b);
};

} // namespace Tessary::Rowsmith
