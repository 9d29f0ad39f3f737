#pragma once

#include "engine/RowReader.h"
#include "platform/sqlclient/SqlDataReader.h"

#include <memory>
#include <vector>

namespace Tessary::Rowsmith {

// The client's reader as a row reader. Values become the engine's forms; layouts come from the
// column metadata, so equal raw bytes under equal layouts are equal values.
class SqlRowReader : public RowReader {
public:
    explicit SqlRowReader(std::unique_ptr<Platform::SqlClient::SqlDataReader> reader);

    bool ReadAsync(const Platform::Core::CancellationToken& token) override;
    bool HasResultSet() const override;
    bool NextResultAsync(Platform::Core::CancellationToken token) override;
    int FieldCount() const override;
    bool IsDBNull(int i) const override;
    qint64 GetInt64(int i) const override;
    double GetDouble(int i) const override;
    bool GetBoolean(int i) const override;
    QString GetString(int i) const override;
    QByteArray GetBytes(int i) const override;
    DateTimeValue GetDateTime(int i) const override;
    TimeValue GetTimeSpan(int i) const override;
    DateTimeOffsetValue GetDateTimeOffset(int i) const override;
    GuidValue GetGuid(int i) const override;
    ExactDecimal GetDecimal(int i) const override;
    DataValue GetVariant(int i) const override;
    std::span<const std::byte> RawValue(int i) const override;
    QByteArray ColumnLayout(int i) const override;
    Platform::SqlClient::SqlRowBytes RowBytes() const override;
    const Platform::SqlClient::SqlRowBytes* RowBytesView() const override;
    RawKey RawKeyOf(int i) const override;

    // A client value in the engine's form.
    static DataValue ToDataValue(const Platform::SqlClient::SqlValue& value);

private:
    // Per column, the width of an integer column's values (0 until first asked, -1 for others),
    // so that key reads take the typed getter rather than the general value.
    int IntegerWidth(int i) const;

    std::unique_ptr<Platform::SqlClient::SqlDataReader> m_reader;
    mutable std::vector<int> m_integerWidths;
};

} // namespace Tessary::Rowsmith
