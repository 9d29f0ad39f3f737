#include "platform/sqlclient/SqlDataReader.h"

#include "platform/core/OrdinalText.h"
#include "platform/sqlclient/client/ResponseReader.h"
#include "platform/sqlclient/codec/types/NumericTypes.h"
#include "platform/sqlclient/codec/types/TemporalTypes.h"
#include "platform/sqlclient/codec/types/TextTypes.h"
#include "platform/sqlclient/codec/types/ValueDecoder.h"

#include <algorithm>

namespace Tessary::Platform::SqlClient {

using Codec::DataType;
using Core::InvalidOperationException;

namespace {

const Codec::ColumnMetaData& ColumnOf(const Detail::ResponseReader& r, int ordinal)
{
    if (r.FieldCount() == 0)
        throw InvalidOperationException(QStringLiteral("The reader has no result set."));
    if (ordinal < 0 || ordinal >= r.FieldCount())
        throw Core::ArgumentException(QStringLiteral("The column ordinal %1 is out of range.").arg(ordinal),
                                      QStringLiteral("ordinal"));
    return r.Columns()[std::size_t(ordinal)];
}

template <class Accept>
std::span<const std::uint8_t> ValueOf(const Detail::ResponseReader& r, int ordinal, const char* target, Accept accept)
{
    const Codec::ColumnMetaData& column = ColumnOf(r, ordinal);
    if (!r.OnRow())
        throw InvalidOperationException(QStringLiteral("Invalid attempt to read when no data is present."));
    if (!accept(column.Type))
        throw InvalidCastException(QStringLiteral("Unable to cast a value of type '%1' in column '%2' to %3.")
                                       .arg(column.Column.DataTypeName, column.Column.Name, QLatin1String(target)));
    if (r.Row().Slots[std::size_t(ordinal)].Null)
        throw SqlNullValueException();
    return r.Row().Bytes(std::size_t(ordinal));
}

bool IsInt(const Codec::TypeInfo& t, DataType fixed, std::uint32_t width)
{
    return t.Type == fixed || (t.Type == DataType::IntN && t.MaxLength == width);
}

} // namespace

SqlDataReader::SqlDataReader(std::unique_ptr<Detail::ResponseReader> response) : m_response(std::move(response)) {}

SqlDataReader::~SqlDataReader() { Close(); }

bool SqlDataReader::Read(const Core::CancellationToken& token)
{
    if (m_response->IsClosed())
        throw InvalidOperationException(QStringLiteral("Invalid attempt to call Read when reader is closed."));
    return m_response->Read(token);
}

bool SqlDataReader::NextResult(Core::CancellationToken token)
{
    if (m_response->IsClosed())
        throw InvalidOperationException(QStringLiteral("Invalid attempt to call NextResult when reader is closed."));
    return m_response->NextResult(token);
}

void SqlDataReader::Close() { m_response->Close(); }
bool SqlDataReader::IsClosed() const { return m_response->IsClosed(); }
int SqlDataReader::FieldCount() const { return m_response->FieldCount(); }
bool SqlDataReader::HasRows() const { return m_response->HasRows(); }
std::int64_t SqlDataReader::RecordsAffected() const { return m_response->RecordsAffected(); }

QString SqlDataReader::GetName(int ordinal) const { return ColumnOf(*m_response, ordinal).Column.Name; }
QString SqlDataReader::GetDataTypeName(int ordinal) const { return ColumnOf(*m_response, ordinal).Column.DataTypeName; }
const SqlColumn& SqlDataReader::GetColumn(int ordinal) const { return ColumnOf(*m_response, ordinal).Column; }

int SqlDataReader::GetOrdinal(const QString& name) const
{
    const auto& columns = m_response->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].Column.Name == name)
            return int(i);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (Core::OrdinalText::EqualsIgnoreCase(columns[i].Column.Name, name))
            return int(i);
    throw Core::ArgumentException(QStringLiteral("No column is named '%1'.").arg(name), QStringLiteral("name"));
}

bool SqlDataReader::IsDBNull(int ordinal) const
{
    ColumnOf(*m_response, ordinal);
    if (!m_response->OnRow())
        throw InvalidOperationException(QStringLiteral("Invalid attempt to read when no data is present."));
    return m_response->Row().Slots[std::size_t(ordinal)].Null;
}

QString SqlDataReader::GetString(int ordinal) const
{
    const auto& t = ColumnOf(*m_response, ordinal).Type;
    return Codec::DecodeText(t, ValueOf(*m_response, ordinal, "String", [](const Codec::TypeInfo& x) {
        return Codec::IsTextType(x.Type);
    }));
}

bool SqlDataReader::GetBoolean(int ordinal) const
{
    return ValueOf(*m_response, ordinal, "Boolean", [](const Codec::TypeInfo& t) {
        return t.Type == DataType::Bit || t.Type == DataType::BitN;
    })[0] != 0;
}

std::uint8_t SqlDataReader::GetByte(int ordinal) const
{
    return ValueOf(*m_response, ordinal, "Byte", [](const Codec::TypeInfo& t) { return IsInt(t, DataType::Int1, 1); })[0];
}

std::int16_t SqlDataReader::GetInt16(int ordinal) const
{
    return std::int16_t(Codec::DecodeSignedInteger(ValueOf(*m_response, ordinal, "Int16", [](const Codec::TypeInfo& t) {
        return IsInt(t, DataType::Int2, 2);
    })));
}

std::int32_t SqlDataReader::GetInt32(int ordinal) const
{
    return std::int32_t(Codec::DecodeSignedInteger(ValueOf(*m_response, ordinal, "Int32", [](const Codec::TypeInfo& t) {
        return IsInt(t, DataType::Int4, 4);
    })));
}

std::int64_t SqlDataReader::GetInt64(int ordinal) const
{
    return Codec::DecodeSignedInteger(ValueOf(*m_response, ordinal, "Int64", [](const Codec::TypeInfo& t) {
        return IsInt(t, DataType::Int8, 8);
    }));
}

float SqlDataReader::GetFloat(int ordinal) const
{
    return Codec::DecodeFloat4(ValueOf(*m_response, ordinal, "Single", [](const Codec::TypeInfo& t) {
        return t.Type == DataType::Float4 || (t.Type == DataType::FloatN && t.MaxLength == 4);
    }));
}

double SqlDataReader::GetDouble(int ordinal) const
{
    return Codec::DecodeFloat8(ValueOf(*m_response, ordinal, "Double", [](const Codec::TypeInfo& t) {
        return t.Type == DataType::Float8 || (t.Type == DataType::FloatN && t.MaxLength == 8);
    }));
}

QByteArray SqlDataReader::GetBytes(int ordinal) const
{
    const auto b = ValueOf(*m_response, ordinal, "Byte[]", [](const Codec::TypeInfo& t) {
        return t.Type == DataType::BigVarBinary || t.Type == DataType::BigBinary || t.Type == DataType::Image
            || t.Type == DataType::Udt;
    });
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

DateTime SqlDataReader::GetDateTime(int ordinal) const
{
    const auto& t = ColumnOf(*m_response, ordinal).Type;
    const auto b = ValueOf(*m_response, ordinal, "DateTime", [](const Codec::TypeInfo& x) {
        return x.Type == DataType::DateN || x.Type == DataType::DateTime2N || x.Type == DataType::DateTime
            || x.Type == DataType::DateTime4 || x.Type == DataType::DateTimeN;
    });
    if (t.Type == DataType::DateN)
        return Codec::DecodeDate(b);
    if (t.Type == DataType::DateTime2N)
        return Codec::DecodeDateTime2(b, t.Scale);
    return Codec::DecodeLegacyDateTime(b);
}

TimeSpan SqlDataReader::GetTimeSpan(int ordinal) const
{
    const auto& t = ColumnOf(*m_response, ordinal).Type;
    return Codec::DecodeTime(ValueOf(*m_response, ordinal, "TimeSpan", [](const Codec::TypeInfo& x) {
        return x.Type == DataType::TimeN;
    }), t.Scale);
}

DateTimeOffset SqlDataReader::GetDateTimeOffset(int ordinal) const
{
    const auto& t = ColumnOf(*m_response, ordinal).Type;
    return Codec::DecodeDateTimeOffset(ValueOf(*m_response, ordinal, "DateTimeOffset", [](const Codec::TypeInfo& x) {
        return x.Type == DataType::DateTimeOffsetN;
    }), t.Scale);
}

Guid SqlDataReader::GetGuid(int ordinal) const
{
    const auto b = ValueOf(*m_response, ordinal, "Guid", [](const Codec::TypeInfo& t) { return t.Type == DataType::Guid; });
    Guid g;
    std::copy(b.begin(), b.end(), g.Bytes.begin());
    return g;
}

SqlDecimal SqlDataReader::GetSqlDecimal(int ordinal) const
{
    const auto& t = ColumnOf(*m_response, ordinal).Type;
    return Codec::DecodeDecimal(ValueOf(*m_response, ordinal, "SqlDecimal", [](const Codec::TypeInfo& x) {
        return x.Type == DataType::DecimalN || x.Type == DataType::NumericN;
    }), t.Precision, t.Scale);
}

SqlMoney SqlDataReader::GetSqlMoney(int ordinal) const
{
    return Codec::DecodeMoney(ValueOf(*m_response, ordinal, "SqlMoney", [](const Codec::TypeInfo& t) {
        return t.Type == DataType::Money || t.Type == DataType::Money4 || t.Type == DataType::MoneyN;
    }));
}

SqlValue SqlDataReader::GetValue(int ordinal) const
{
    if (IsDBNull(ordinal))
        return std::monostate{};
    return Codec::DecodeValue(ColumnOf(*m_response, ordinal).Type, m_response->Row().Bytes(std::size_t(ordinal)));
}

QByteArrayView SqlDataReader::GetRawBytes(int ordinal) const
{
    if (IsDBNull(ordinal))
        return {};
    const auto b = m_response->Row().Bytes(std::size_t(ordinal));
    return QByteArrayView(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

SqlRowBytes SqlDataReader::GetRowBytes() const
{
    if (m_response->FieldCount() == 0)
        throw InvalidOperationException(QStringLiteral("The reader has no result set."));
    if (!m_response->OnRow())
        throw InvalidOperationException(QStringLiteral("Invalid attempt to read when no data is present."));
    return m_response->Row().View;
}

const SqlRowBytes& SqlDataReader::RowBytesView() const { return m_response->Row().View; }

} // namespace Tessary::Platform::SqlClient
