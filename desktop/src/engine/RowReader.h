#pragma once

#include "engine/DataValue.h"
#include "platform/core/Cancellation.h"
#include "platform/sqlclient/SqlRowBytes.h"

#include <QByteArray>

#include <cstddef>
#include <span>

namespace Tessary::Rowsmith {

// How a column's value bytes read as a key without building a value: little-endian integers
// (tinyint unsigned, the others signed), a uniqueidentifier's 16 bytes, a date's three bytes of
// days, or an nvarchar's or nchar's UTF-16 code units as they are.
enum class RawKey : quint8 { None, UInt8, Int16, Int32, Int64, Guid, Date, Text };

// One open, forward-only result set as the engine reads it: the seam between the ordered merge
// and the SQL Server client (tests drive the merge through scripted readers).
class RowReader {
public:
    virtual ~RowReader() = default;

    // Moves to the next row; false when none is left. Blocks; wakes when the token is cancelled.
    virtual bool ReadAsync(const Platform::Core::CancellationToken& token) = 0;
    // Whether the response began with a result set at all (an empty one counts); readers that
    // only ever give one set say true.
    virtual bool HasResultSet() const { return true; }
    // After the last row: moves to a further result set of the response; false when there is none.
    virtual bool NextResultAsync(Platform::Core::CancellationToken /*token*/) { return false; }
    virtual int FieldCount() const = 0;

    // Typed reads of column i of the current row; a value that does not fit fails as the client
    // library's conversion failure.
    virtual bool IsDBNull(int i) const = 0;
    virtual qint64 GetInt64(int i) const = 0;
    virtual double GetDouble(int i) const = 0;
    virtual bool GetBoolean(int i) const = 0;
    virtual QString GetString(int i) const = 0;
    virtual QByteArray GetBytes(int i) const = 0;
    virtual DateTimeValue GetDateTime(int i) const = 0;
    virtual TimeValue GetTimeSpan(int i) const = 0;
    virtual DateTimeOffsetValue GetDateTimeOffset(int i) const = 0;
    virtual GuidValue GetGuid(int i) const = 0;
    // A decimal or numeric as it is; a money or smallmoney value with scale 4.
    virtual ExactDecimal GetDecimal(int i) const = 0;
    // A sql_variant's value in the natural form of its base type.
    virtual DataValue GetVariant(int i) const = 0;

    // The value bytes of column i in the current row, valid until the next ReadAsync; empty for
    // NULL. Only asked of readers that give a ColumnLayout: equal bytes under equal layouts are
    // equal values.
    virtual std::span<const std::byte> RawValue(int /*i*/) const { return {}; }
    // The column's type description as the server sent it (type, length, precision, scale,
    // collation); empty when unknown, and then raw bytes are never compared.
    virtual QByteArray ColumnLayout(int /*i*/) const { return {}; }
    // The current row's value bytes, each column's where RawValue would give it, so that a run
    // of columns can be compared with one memcmp; no slots when the reader does not offer them.
    virtual Platform::SqlClient::SqlRowBytes RowBytes() const { return {}; }
    // RowBytes as a view the reader keeps up to date: after every ReadAsync that returned true it
    // holds that row's, so the merge asks for it once rather than every row. Null when the reader
    // keeps none; then RowBytes is asked per row.
    virtual const Platform::SqlClient::SqlRowBytes* RowBytesView() const { return nullptr; }
    // The form of column i's bytes when the merge may read its keys from RowBytes; a reader that
    // names a form promises RowBytes with a slot for every column. None reads keys as values.
    virtual RawKey RawKeyOf(int /*i*/) const { return RawKey::None; }
};

} // namespace Tessary::Rowsmith
