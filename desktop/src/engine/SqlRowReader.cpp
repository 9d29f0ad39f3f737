#include "engine/SqlRowReader.h"

#include <QDataStream>
#include <QIODevice>

namespace Tessary::Rowsmith {

namespace {

namespace Client = Platform::SqlClient;

ExactDecimal FromSqlDecimal(const Client::SqlDecimal& d)
{
    const ExactDecimal::Magnitude magnitude = (ExactDecimal::Magnitude(d.High) << 64) | d.Low;
    return ExactDecimal(!d.Positive, d.Scale, magnitude);
}

[[noreturn]] void WrongType(const Client::SqlDataReader& reader, int i, const char* wanted)
{
    throw Client::InvalidCastException(QStringLiteral("The column ") + reader.GetName(i) + QStringLiteral(" of type ") +
                                       reader.GetDataTypeName(i) + QStringLiteral(" can not be read as ") +
                                       QString::fromLatin1(wanted) + u'.');
}

} // namespace

SqlRowReader::SqlRowReader(std::unique_ptr<Client::SqlDataReader> reader) : m_reader(std::move(reader)) {}

bool SqlRowReader::ReadAsync(const Platform::Core::CancellationToken& token) { return m_reader->Read(token); }

// A SELECT always has a column, so a response without any is one without a result set.
bool SqlRowReader::HasResultSet() const { return m_reader->FieldCount() > 0; }

bool SqlRowReader::NextResultAsync(Platform::Core::CancellationToken token) { return m_reader->NextResultAsync(token); }

int SqlRowReader::FieldCount() const { return m_reader->FieldCount(); }

bool SqlRowReader::IsDBNull(int i) const { return m_reader->IsDBNull(i); }

int SqlRowReader::IntegerWidth(int i) const
{
    const auto at = static_cast<std::size_t>(i);
    if (at >= m_integerWidths.size())
        m_integerWidths.resize(at + 1, 0);
    int& width = m_integerWidths[at];
    if (width == 0) {
        const QString& type = m_reader->GetColumn(i).DataTypeName;
        width = type == u"int" ? 4 : type == u"bigint" ? 8 : type == u"smallint" ? 2 : type == u"tinyint" ? 1 : -1;
    }
    return width;
}

qint64 SqlRowReader::GetInt64(int i) const
{
    switch (IntegerWidth(i)) {
    case 4: return m_reader->GetInt32(i);
    case 8: return m_reader->GetInt64(i);
    case 2: return m_reader->GetInt16(i);
    case 1: return m_reader->GetByte(i);
    default: break;
    }
    const Client::SqlValue value = m_reader->GetValue(i);
    if (const auto* n = std::get_if<std::uint8_t>(&value))
        return *n;
    if (const auto* n = std::get_if<std::int16_t>(&value))
        return *n;
    if (const auto* n = std::get_if<std::int32_t>(&value))
        return *n;
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return *n;
    WrongType(*m_reader, i, "an integer");
}

double SqlRowReader::GetDouble(int i) const
{
    const Client::SqlValue value = m_reader->GetValue(i);
    if (const auto* f = std::get_if<float>(&value))
        return *f;
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    WrongType(*m_reader, i, "a float");
}

bool SqlRowReader::GetBoolean(int i) const { return m_reader->GetBoolean(i); }

QString SqlRowReader::GetString(int i) const { return m_reader->GetString(i); }

QByteArray SqlRowReader::GetBytes(int i) const { return m_reader->GetBytes(i); }

DateTimeValue SqlRowReader::GetDateTime(int i) const { return {m_reader->GetDateTime(i).Ticks}; }

TimeValue SqlRowReader::GetTimeSpan(int i) const { return {m_reader->GetTimeSpan(i).Ticks}; }

DateTimeOffsetValue SqlRowReader::GetDateTimeOffset(int i) const
{
    const Client::DateTimeOffset value = m_reader->GetDateTimeOffset(i);
    return {value.UtcTicks(), value.OffsetMinutes};
}

GuidValue SqlRowReader::GetGuid(int i) const { return {m_reader->GetGuid(i).Bytes}; }

ExactDecimal SqlRowReader::GetDecimal(int i) const
{
    // money and smallmoney come as decimals of scale 4.
    const Client::SqlValue value = m_reader->GetValue(i);
    if (const auto* d = std::get_if<Client::SqlDecimal>(&value))
        return FromSqlDecimal(*d);
    WrongType(*m_reader, i, "a decimal");
}

DataValue SqlRowReader::GetVariant(int i) const { return ToDataValue(m_reader->GetValue(i)); }

std::span<const std::byte> SqlRowReader::RawValue(int i) const
{
    const QByteArrayView bytes = m_reader->GetRawBytes(i);
    return {reinterpret_cast<const std::byte*>(bytes.data()), static_cast<std::size_t>(bytes.size())};
}

QByteArray SqlRowReader::ColumnLayout(int i) const
{
    const Client::SqlColumn& column = m_reader->GetColumn(i);
    QByteArray layout;
    QDataStream out(&layout, QIODevice::WriteOnly);
    out << column.DataTypeName << column.TdsType << column.MaxLength << column.Precision << column.Scale << column.CodePage
        << column.UdtTypeName;
    return layout;
}

Platform::SqlClient::SqlRowBytes SqlRowReader::RowBytes() const { return m_reader->GetRowBytes(); }

const Platform::SqlClient::SqlRowBytes* SqlRowReader::RowBytesView() const { return &m_reader->RowBytesView(); }

RawKey SqlRowReader::RawKeyOf(int i) const
{
    switch (IntegerWidth(i)) {
    case 1: return RawKey::UInt8;
    case 2: return RawKey::Int16;
    case 4: return RawKey::Int32;
    case 8: return RawKey::Int64;
    default: break;
    }
    const QString& type = m_reader->GetColumn(i).DataTypeName;
    if (type == u"uniqueidentifier")
        return RawKey::Guid;
    if (type == u"date")
        return RawKey::Date;
    // Their bytes are the text's UTF-16 as GetString gives it; varchar's depend on a code page.
    if (type == u"nvarchar" || type == u"nchar")
        return RawKey::Text;
    return RawKey::None;
}

DataValue SqlRowReader::ToDataValue(const Client::SqlValue& value)
{
    struct Convert {
        DataValue operator()(std::monostate) const { return {}; }
        DataValue operator()(bool b) const { return b; }
        DataValue operator()(std::uint8_t n) const { return quint8(n); }
        DataValue operator()(std::int16_t n) const { return qint16(n); }
        DataValue operator()(std::int32_t n) const { return qint32(n); }
        DataValue operator()(std::int64_t n) const { return qint64(n); }
        DataValue operator()(float f) const { return f; }
        DataValue operator()(double d) const { return d; }
        DataValue operator()(const Client::SqlDecimal& d) const { return FromSqlDecimal(d); }
        DataValue operator()(const QString& s) const { return s; }
        DataValue operator()(const QByteArray& b) const { return b; }
        DataValue operator()(const Client::DateTime& d) const { return DateTimeValue{d.Ticks}; }
        DataValue operator()(const Client::DateTimeOffset& d) const { return DateTimeOffsetValue{d.UtcTicks(), d.OffsetMinutes}; }
        DataValue operator()(const Client::TimeSpan& t) const { return TimeValue{t.Ticks}; }
        DataValue operator()(const Client::Guid& g) const { return GuidValue{g.Bytes}; }
    };
    return std::visit(Convert{}, value);
}

} // namespace Tessary::Rowsmith
