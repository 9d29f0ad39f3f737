#pragma once

#include "engine/DataValue.h"
#include "engine/ValueKind.h"

#include <QByteArray>
#include <QString>

namespace Tessary::Rowsmith {

// T-SQL literals of values, culture-free. No literal holds "$(", a control character or a lone
// UTF-16 surrogate: texts holding them are written in pieces joined by "+".
class SqlLiterals {
public:
    SqlLiterals() = delete;

    // The literal of a value of the kind for a column of the type (the target column's type).
    static QString Format(const DataValue& value, ValueKind kind, const QString& type);
    // Format's literal after what `out` holds; the common kinds without a string of their own.
    static void Append(QString& out, const DataValue& value, ValueKind kind, const QString& type);
    // The same with the answer to "is the type a Unicode one", looked up once a column.
    static void Append(QString& out, const DataValue& value, ValueKind kind, const QString& type, bool unicodeType);
    static bool UnicodeType(const QString& type);
    static QString DateTimeLiteral(const DateTimeValue& value, const QString& type);
    static QString Float(double number);
    static QString Bytes(const QByteArray& bytes);
    // The upper-case hex digits of the bytes, two a byte, after what `out` holds.
    static void AppendHex(QString& out, const char* bytes, qsizetype count);
    static QString Text(const QString& text, bool unicode);
    static QString Quote(QStringView text, bool unicode);
    static bool Ascii(const QString& text) noexcept;
    // A sql_variant literal; RowsmithException for a value of a form no variant holds.
    static QString Variant(const DataValue& value);
};

} // namespace Tessary::Rowsmith
