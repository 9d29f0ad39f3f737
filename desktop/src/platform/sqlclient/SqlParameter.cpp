#include "platform/sqlclient/SqlParameter.h"

namespace Tessary::Platform::SqlClient {

SqlParameter& SqlParameterCollection::Add(QString name, SqlDbType type, int size)
{
    SqlParameter& p = m_items.emplace_back();
    p.ParameterName = std::move(name);
    p.DbType = type;
    p.Size = size;
    return p;
}

SqlParameter& SqlParameterCollection::AddWithValue(QString name, SqlValue value)
{
    struct TypeOf {
        SqlDbType operator()(std::monostate) const { return SqlDbType::NVarChar; }
        SqlDbType operator()(bool) const { return SqlDbType::Bit; }
        SqlDbType operator()(std::uint8_t) const { return SqlDbType::TinyInt; }
        SqlDbType operator()(std::int16_t) const { return SqlDbType::SmallInt; }
        SqlDbType operator()(std::int32_t) const { return SqlDbType::Int; }
        SqlDbType operator()(std::int64_t) const { return SqlDbType::BigInt; }
        SqlDbType operator()(float) const { return SqlDbType::Float; }
        SqlDbType operator()(double) const { return SqlDbType::Float; }
        SqlDbType operator()(const SqlDecimal&) const { return SqlDbType::Decimal; }
        SqlDbType operator()(const QString&) const { return SqlDbType::NVarChar; }
        SqlDbType operator()(const QByteArray&) const { return SqlDbType::VarBinary; }
        SqlDbType operator()(DateTime) const { return SqlDbType::DateTime2; }
        SqlDbType operator()(DateTimeOffset) const { return SqlDbType::DateTimeOffset; }
        SqlDbType operator()(TimeSpan) const { return SqlDbType::Time; }
        SqlDbType operator()(const Guid&) const { return SqlDbType::UniqueIdentifier; }
    };
    SqlParameter& p = Add(std::move(name), std::visit(TypeOf{}, value));
    if (const auto* d = std::get_if<SqlDecimal>(&value)) {
        p.Precision = d->Precision;
        p.Scale = d->Scale;
    }
    if (std::holds_alternative<DateTime>(value) || std::holds_alternative<DateTimeOffset>(value)
        || std::holds_alternative<TimeSpan>(value))
        p.Scale = 7;
    p.Value = std::move(value);
    return p;
}

} // namespace Tessary::Platform::SqlClient
