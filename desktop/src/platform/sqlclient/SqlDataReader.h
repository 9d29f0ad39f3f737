#pragma once

#include "platform/core/Cancellation.h"
#include "platform/sqlclient/SqlColumn.h"
#include "platform/sqlclient/SqlException.h"
#include "platform/sqlclient/SqlRowBytes.h"
#include "platform/sqlclient/SqlValues.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace Tessary::Platform::SqlClient {

namespace Detail { class ResponseReader; }

// Forward-only rows of one response, result set by result set. Typed getters are strict: they
// fail with SqlNullValueException on NULL and InvalidCastException on a column of another type.
// Destroying (or closing) a reader before its end sends ATTENTION and drains only to the
// acknowledgement. SQL errors (class 11 and more) fail the call that reads the response's end,
// carrying every error of the response.
class SqlDataReader {
public:
    explicit SqlDataReader(std::unique_ptr<Detail::ResponseReader> response);
    ~SqlDataReader();
    SqlDataReader(const SqlDataReader&) = delete;
    SqlDataReader& operator=(const SqlDataReader&) = delete;

    // Next row of the current result set; false at its end.
    bool Read(const Core::CancellationToken& token = {});
    bool ReadAsync(const Core::CancellationToken& token) { return Read(token); }
    // Moves to the next result set (skipping the current one's rows); false when there is none.
    bool NextResult(Core::CancellationToken token = {});
    bool NextResultAsync(Core::CancellationToken token) { return NextResult(std::move(token)); }
    // Drains the response (ATTENTION when rows remain) and releases the connection.
    void Close();
    bool IsClosed() const;

    int FieldCount() const;
    bool HasRows() const;
    // Rows affected by the statements so far that report a count; -1 when none did.
    std::int64_t RecordsAffected() const;

    QString GetName(int ordinal) const;
    QString GetDataTypeName(int ordinal) const;
    const SqlColumn& GetColumn(int ordinal) const;
    int GetOrdinal(const QString& name) const;

    bool IsDBNull(int ordinal) const;
    QString GetString(int ordinal) const;   // char/varchar/text/nchar/nvarchar/ntext/xml
    bool GetBoolean(int ordinal) const;     // bit
    std::uint8_t GetByte(int ordinal) const; // tinyint
    std::int16_t GetInt16(int ordinal) const;
    std::int32_t GetInt32(int ordinal) const;
    std::int64_t GetInt64(int ordinal) const;
    float GetFloat(int ordinal) const;      // real
    double GetDouble(int ordinal) const;    // float
    QByteArray GetBytes(int ordinal) const; // binary/varbinary/image/timestamp/UDT
    DateTime GetDateTime(int ordinal) const; // date, datetime, smalldatetime, datetime2
    TimeSpan GetTimeSpan(int ordinal) const; // time
    DateTimeOffset GetDateTimeOffset(int ordinal) const;
    Guid GetGuid(int ordinal) const;
    SqlDecimal GetSqlDecimal(int ordinal) const; // decimal/numeric
    SqlMoney GetSqlMoney(int ordinal) const;     // money/smallmoney
    // The natural value (sql_variant: its base type's); monostate for NULL.
    SqlValue GetValue(int ordinal) const;
    // The column's value bytes as the server sent them (PLP chunks joined; for sql_variant the
    // base type, properties and value). Valid until the next Read. Empty for NULL.
    QByteArrayView GetRawBytes(int ordinal) const;
    // Every column's value bytes of the current row at once, as GetRawBytes gives them one by
    // one (a NULL's slot has Null set and no bytes). Valid until the next Read.
    SqlRowBytes GetRowBytes() const;
    // GetRowBytes as a view the reader keeps up to date, for a caller that wants every row's
    // bytes: after each Read that returned true it holds that row's; at any other time it means
    // nothing. Lives as long as the reader.
    const SqlRowBytes& RowBytesView() const;

private:
    std::unique_ptr<Detail::ResponseReader> m_response;
};

} // namespace Tessary::Platform::SqlClient
