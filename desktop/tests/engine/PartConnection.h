#pragma once

#include "engine/RowConnection.h"
#include "engine/RowReader.h"
#include "engine/SqlRowConnection.h"

#include <memory>

// A real row connection of which the merge may see only part, so that its fast paths can be
// turned off one by one and their results held against the general path's.
namespace Tessary::Rowsmith::Testing {

enum class Sight {
    Everything, // raw keys and whole-row bytes, through the reader's view
    PerRowBytes, // the same, the row's bytes asked for every row
    NoRawKeys,  // whole-row bytes, keys read as values
    NoRowBytes, // layouts and single raw values only
    NoLayouts,  // values only
};

struct PartCalls {
    int rowBytes = 0;
    int rawValues = 0;
    int keyReads = 0; // integer and uniqueidentifier values built
    int textReads = 0; // text and date values built
};

class PartReader : public RowReader {
public:
    PartReader(std::unique_ptr<RowReader> inner, Sight sight, PartCalls& calls)
        : m_inner(std::move(inner)), m_sight(sight), m_calls(calls) {}

    bool ReadAsync(const Platform::Core::CancellationToken& token) override { return m_inner->ReadAsync(token); }
    bool HasResultSet() const override { return m_inner->HasResultSet(); }
    bool NextResultAsync(Platform::Core::CancellationToken token) override { return m_inner->NextResultAsync(token); }
    int FieldCount() const override { return m_inner->FieldCount(); }
    bool IsDBNull(int i) const override { return m_inner->IsDBNull(i); }
    qint64 GetInt64(int i) const override { ++m_calls.keyReads; return m_inner->GetInt64(i); }
    double GetDouble(int i) const override { return m_inner->GetDouble(i); }
    bool GetBoolean(int i) const override { return m_inner->GetBoolean(i); }
    QString GetString(int i) const override { ++m_calls.textReads; return m_inner->GetString(i); }
    QByteArray GetBytes(int i) const override { return m_inner->GetBytes(i); }
    DateTimeValue GetDateTime(int i) const override { ++m_calls.textReads; return m_inner->GetDateTime(i); }
    TimeValue GetTimeSpan(int i) const override { return m_inner->GetTimeSpan(i); }
    DateTimeOffsetValue GetDateTimeOffset(int i) const override { return m_inner->GetDateTimeOffset(i); }
    GuidValue GetGuid(int i) const override { ++m_calls.keyReads; return m_inner->GetGuid(i); }
    ExactDecimal GetDecimal(int i) const override { return m_inner->GetDecimal(i); }
    DataValue GetVariant(int i) const override { return m_inner->GetVariant(i); }
    std::span<const std::byte> RawValue(int i) const override
    {
        ++m_calls.rawValues;
        return m_inner->RawValue(i);
    }
    QByteArray ColumnLayout(int i) const override { return m_sight == Sight::NoLayouts ? QByteArray() : m_inner->ColumnLayout(i); }
    Platform::SqlClient::SqlRowBytes RowBytes() const override
    {
        ++m_calls.rowBytes;
        return Bytes() ? m_inner->RowBytes() : Platform::SqlClient::SqlRowBytes{};
    }
    const Platform::SqlClient::SqlRowBytes* RowBytesView() const override
    {
        ++m_calls.rowBytes;
        return Bytes() && m_sight != Sight::PerRowBytes ? m_inner->RowBytesView() : nullptr;
    }
    RawKey RawKeyOf(int i) const override
    {
        return m_sight == Sight::Everything || m_sight == Sight::PerRowBytes ? m_inner->RawKeyOf(i) : RawKey::None;
    }

private:
    bool Bytes() const { return m_sight == Sight::Everything || m_sight == Sight::PerRowBytes || m_sight == Sight::NoRawKeys; }

    std::unique_ptr<RowReader> m_inner;
    Sight m_sight;
    PartCalls& m_calls;
};

// What each wrapper holds: the real object and how much of it shows.
template <class Inner>
struct PartOf {
    std::unique_ptr<Inner> inner;
    Sight sight;
    PartCalls& calls;
};

class PartCommand : public RowCommand {
public:
    explicit PartCommand(PartOf<RowCommand> part) : m_part(std::move(part)) {}
    std::unique_ptr<RowReader> ExecuteReaderAsync(Platform::Core::CancellationToken token) override
    {
        return std::make_unique<PartReader>(m_part.inner->ExecuteReaderAsync(token), m_part.sight, m_part.calls);
    }
    void Cancel() override { m_part.inner->Cancel(); }

private:
    PartOf<RowCommand> m_part;
};

class PartConnection : public RowConnection {
public:
    PartConnection(std::unique_ptr<SqlRowConnection> inner, Sight sight, PartCalls& calls)
        : m_part{std::move(inner), sight, calls} {}
    std::unique_ptr<RowCommand> CreateCommand(const QString& text) override
    {
        return std::make_unique<PartCommand>(PartOf<RowCommand>{m_part.inner->CreateCommand(text), m_part.sight, m_part.calls});
    }
    Platform::SqlClient::SqlConnection* Client() noexcept override { return m_part.inner->Client(); }

private:
    PartOf<SqlRowConnection> m_part;
};

} // namespace Tessary::Rowsmith::Testing
