#include "support/tds/Response.h"

#include "support/tds/Wire.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Tessary::Tests::Tds {

namespace {

// Token bytes (MS-TDS 2.2.7).
constexpr std::uint8_t ColMetadataToken = 0x81, RowToken = 0xD1, NbcRowToken = 0xD2, ErrorToken = 0xAA,
                       InfoToken = 0xAB, ReturnStatusToken = 0x79, OrderToken = 0xA9, EnvChangeToken = 0xE3;

void CheckWidth(const std::vector<Column>& columns, const Row& row)
{
    if (columns.empty())
        throw std::invalid_argument("a row needs Columns() first");
    if (row.size() != columns.size())
        throw std::invalid_argument("row has " + std::to_string(row.size()) + " values for "
                                    + std::to_string(columns.size()) + " columns");
}

} // namespace

namespace TokenWriter {

void WriteMessage(WireWriter& out, std::uint8_t token, const Message& m)
{
    out.U8(token);
    const int lengthAt = out.Size();
    out.U16(0);
    out.U32(static_cast<std::uint32_t>(m.number));
    out.U8(m.state);
    out.U8(m.severity);
    out.UsVarChar(m.text);
    out.BVarChar(m.server);
    out.BVarChar(m.procedure);
    out.U32(static_cast<std::uint32_t>(m.line));
    out.PatchU16(lengthAt, static_cast<std::uint16_t>(out.Size() - lengthAt - 2));
}

void WriteDone(WireWriter& out, const Response::DoneToken& done)
{
    out.U8(static_cast<std::uint8_t>(done.kind));
    out.U16(done.status);
    out.U16(done.curCmd);
    out.U64(done.count);
}

void WriteEnvChange(WireWriter& out, std::uint8_t type, const QByteArray& newValue, const QByteArray& oldValue)
{
    out.U8(EnvChangeToken);
    out.U16(static_cast<std::uint16_t>(1 + newValue.size() + oldValue.size()));
    out.U8(type);
    out.Raw(newValue);
    out.Raw(oldValue);
}

void WriteColMetadata(WireWriter& out, const std::vector<Column>& columns)
{
    out.U8(ColMetadataToken);
    out.U16(static_cast<std::uint16_t>(columns.size()));
    for (const Column& c : columns)
        c.EncodeMetadata(out);
}

} // namespace TokenWriter

void RowWriter::Put(const void* data, int size)
{
    if (m_staged + size > static_cast<int>(sizeof m_stage))
        End();
    if (size > static_cast<int>(sizeof m_stage)) {
        m_out.Bytes().append(static_cast<const char*>(data), size);
        return;
    }
    std::memcpy(m_stage + m_staged, data, static_cast<std::size_t>(size));
    m_staged += size;
}

void RowWriter::End()
{
    if (m_staged > 0)
        m_out.Bytes().append(m_stage, m_staged);
    m_staged = 0;
}

void RowWriter::Add(const Value& value)
{
    const Column& c = Next();
    End();
    c.EncodeValue(m_out, value, m_plp);
}

void RowWriter::Null()
{
    const Column& c = Next();
    switch (c.Type()) {
    case TdsType::IntN: case TdsType::BitN: case TdsType::DecimalN: case TdsType::NumericN: case TdsType::DateTime2N:
        Le(0, 1);
        return;
    default:
        End();
        c.EncodeValue(m_out, Value(), m_plp);
    }
}

void RowWriter::Int(std::int64_t value)
{
    const Column& c = Next();
    switch (c.Type()) {
    case TdsType::IntN: case TdsType::BitN:
        Le(static_cast<std::uint8_t>(c.Length()), 1);
        [[fallthrough]];
    case TdsType::Int1: case TdsType::Int2: case TdsType::Int4: case TdsType::Int8: case TdsType::Bit:
        Le(static_cast<std::uint64_t>(value), c.Length());
        return;
    default:
        End();
        c.EncodeValue(m_out, Value(value), m_plp);
    }
}

void RowWriter::Text(const QString& value)
{
    const Column& c = Next();
    if (c.Type() == TdsType::NVarChar && !c.IsPlp() && value.size() * 2 <= c.Length()) {
        Le(static_cast<std::uint64_t>(value.size() * 2), 2);
        Put(value.utf16(), static_cast<int>(value.size() * 2));
        return;
    }
    End();
    c.EncodeValue(m_out, Value(value), m_plp);
}

void RowWriter::Bytes(const char* data, int size)
{
    const Column& c = Next();
    if ((c.Type() == TdsType::BigVarBinary || c.Type() == TdsType::BigVarChar) && !c.IsPlp() && size <= c.Length()) {
        Le(static_cast<std::uint64_t>(size), 2);
        Put(data, size);
        return;
    }
    End();
    c.EncodeValue(m_out, Value::Bytes(QByteArray(data, size)), m_plp);
}

void RowWriter::Decimal(std::int64_t unscaled)
{
    const Column& c = Next();
    if (c.Type() != TdsType::DecimalN && c.Type() != TdsType::NumericN)
        throw std::invalid_argument("Decimal() on a column that is not decimal");
    const std::uint64_t magnitude = unscaled < 0 ? 0 - static_cast<std::uint64_t>(unscaled) : static_cast<std::uint64_t>(unscaled);
    Le(static_cast<std::uint8_t>(c.Length()), 1);
    Le(unscaled < 0 ? 0 : 1, 1);
    Le(magnitude, std::min(8, c.Length() - 1));
    if (c.Length() > 9)
        Le(0, c.Length() - 9);
}

void RowWriter::DateTime2(std::int64_t days, std::int64_t units)
{
    const Column& c = Next();
    if (c.Type() != TdsType::DateTime2N)
        throw std::invalid_argument("DateTime2() on a column that is not datetime2");
    Le(static_cast<std::uint8_t>(c.Length()), 1);
    Le(static_cast<std::uint64_t>(units), c.Length() - 3);
    Le(static_cast<std::uint64_t>(days), 3);
}

void Response::Generated::WriteRow(std::uint64_t index, WireWriter& out) const
{
    RowWriter writer(out, columns, plp, RowToken);
    generator(index, writer);
    if (writer.ColumnsWritten() != static_cast<int>(columns.size()))
        throw std::invalid_argument("generated row misses values");
    writer.End();
}

void Response::Append(const QByteArray& tokens)
{
    if (m_items.empty() || !std::holds_alternative<Tokens>(m_items.back()))
        m_items.emplace_back(Tokens{});
    auto& last = std::get<Tokens>(m_items.back());
    last.bytes.append(tokens);
    last.ends.push_back(static_cast<int>(last.bytes.size()));
}

Response& Response::ResultSet(std::vector<Column> columns, const std::vector<Tds::Row>& rows)
{
    Columns(std::move(columns));
    Rows(rows);
    return Done(rows.size());
}

Response& Response::Columns(std::vector<Column> columns)
{
    if (columns.empty())
        throw std::invalid_argument("a result set needs at least one column");
    WireWriter w;
    TokenWriter::WriteColMetadata(w, columns);
    m_columns = std::move(columns);
    Append(w.Bytes());
    return *this;
}

Response& Response::Row(const Tds::Row& values)
{
    CheckWidth(m_columns, values);
    WireWriter w;
    w.U8(RowToken);
    for (std::size_t i = 0; i < values.size(); ++i)
        m_columns[i].EncodeValue(w, values[i], m_plp);
    Append(w.Bytes());
    return *this;
}

Response& Response::NbcRow(const Tds::Row& values)
{
    CheckWidth(m_columns, values);
    WireWriter w;
    w.U8(NbcRowToken);
    QByteArray bitmap((static_cast<int>(values.size()) + 7) / 8, '\0');
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i].IsNull())
            bitmap[static_cast<int>(i / 8)] = static_cast<char>(bitmap[static_cast<int>(i / 8)] | (1 << (i % 8)));
    w.Raw(bitmap);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!values[i].IsNull())
            m_columns[i].EncodeValue(w, values[i], m_plp);
    Append(w.Bytes());
    return *this;
}

Response& Response::Rows(const std::vector<Tds::Row>& rows)
{
    for (const auto& r : rows)
        Row(r);
    return *this;
}

Response& Response::GeneratedResultSet(std::vector<Column> columns, std::uint64_t count, RowGenerator generator)
{
    Columns(columns);
    m_items.emplace_back(Generated{std::move(columns), count, std::move(generator), m_plp});
    return Done(count);
}

Response& Response::Done(std::optional<std::uint64_t> rowCount, std::uint16_t status, DoneKind kind, std::uint16_t curCmd)
{
    if (rowCount)
        status |= DoneStatus::Count;
    m_items.emplace_back(DoneToken{kind, status, curCmd, rowCount.value_or(0)});
    m_errorPending = false;
    return *this;
}

Response& Response::DoneInProc(std::optional<std::uint64_t> rowCount, std::uint16_t status)
{
    return Done(rowCount, status, DoneKind::DoneInProc);
}

Response& Response::DoneProc(std::uint16_t status) { return Done({}, status, DoneKind::DoneProc, 0xE0); }

Response& Response::Error(std::int32_t number, QString text, std::uint8_t severity, std::uint8_t state)
{
    Message m;
    m.number = number;
    m.text = std::move(text);
    m.severity = severity;
    m.state = state;
    return Error(m);
}

Response& Response::Error(const Message& message)
{
    WireWriter w;
    TokenWriter::WriteMessage(w, ErrorToken, message);
    Append(w.Bytes());
    m_errorPending = true;
    return *this;
}

Response& Response::Info(std::int32_t number, QString text, std::uint8_t severity, std::uint8_t state)
{
    Message m;
    m.number = number;
    m.text = std::move(text);
    m.severity = severity;
    m.state = state;
    return Info(m);
}

Response& Response::Info(const Message& message)
{
    WireWriter w;
    TokenWriter::WriteMessage(w, InfoToken, message);
    Append(w.Bytes());
    return *this;
}

Response& Response::ReturnStatus(std::int32_t value)
{
    WireWriter w;
    w.U8(ReturnStatusToken);
    w.U32(static_cast<std::uint32_t>(value));
    Append(w.Bytes());
    return *this;
}

Response& Response::Order(const std::vector<std::uint16_t>& columns)
{
    WireWriter w;
    w.U8(OrderToken);
    w.U16(static_cast<std::uint16_t>(columns.size() * 2));
    for (auto c : columns)
        w.U16(c);
    Append(w.Bytes());
    return *this;
}

Response& Response::EnvChange(std::uint8_t type, const QByteArray& newValue, const QByteArray& oldValue)
{
    WireWriter w;
    TokenWriter::WriteEnvChange(w, type, newValue, oldValue);
    Append(w.Bytes());
    return *this;
}

Response& Response::Database(const QString& newName, const QString& oldName)
{
    WireWriter n, o;
    n.BVarChar(newName);
    o.BVarChar(oldName);
    return EnvChange(1, n.Bytes(), o.Bytes());
}

Response& Response::BeginTransaction() { m_items.emplace_back(TransactionChange{8}); return *this; }
Response& Response::CommitTransaction() { m_items.emplace_back(TransactionChange{9}); return *this; }
Response& Response::RollbackTransaction() { m_items.emplace_back(TransactionChange{10}); return *this; }
Response& Response::TransactionEnded() { m_items.emplace_back(TransactionChange{17}); return *this; }

Response& Response::Raw(QByteArray tokens)
{
    Append(tokens);
    return *this;
}

Response& Response::Pause(int milliseconds)
{
    m_items.emplace_back(PauseFor{milliseconds});
    return *this;
}

Response& Response::Stall(std::shared_ptr<Tds::Stall> stall)
{
    m_items.emplace_back(StallAt{std::move(stall)});
    return *this;
}

Response& Response::Disconnect()
{
    m_items.emplace_back(Drop{});
    return *this;
}

Response& Response::Plp(PlpOptions options)
{
    m_plp = options;
    return *this;
}

} // namespace Tessary::Tests::Tds
