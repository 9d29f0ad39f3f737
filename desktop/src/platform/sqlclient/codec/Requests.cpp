#include "platform/sqlclient/codec/Requests.h"

#include "platform/core/Exceptions.h"
#include "platform/sqlclient/codec/types/DataType.h"
#include "platform/sqlclient/codec/types/TemporalTypes.h"

#include <QStringList>

namespace Tessary::Platform::SqlClient::Codec {

namespace {

using Core::ArgumentException;

constexpr std::uint16_t ProcExecuteSql = 10;
constexpr std::uint64_t PlpNull = 0xFFFFFFFFFFFFFFFFULL;

// Names go into the declaration text, so only the identifier form sp_executesql itself accepts.
bool IsParameterName(const QString& name)
{
    if (name.size() < 2 || name.size() > 128 || name[0] != u'@')
        return false;
    for (qsizetype i = 1; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool ok = c.isLetter() || c == u'_' || (i > 1 && (c.isDigit() || c == u'@' || c == u'$' || c == u'#'));
        if (!ok)
            return false;
    }
    return true;
}

bool IsMaxText(const SqlParameter& p, qsizetype chars)
{
    return p.Size < 0 || p.Size > 4000 || (p.Size == 0 && chars > 4000);
}

bool IsMaxBinary(const SqlParameter& p, qsizetype bytes)
{
    return p.Size < 0 || p.Size > 8000 || (p.Size == 0 && bytes > 8000);
}

[[noreturn]] void WrongValue(const SqlParameter& p)
{
    throw ArgumentException(QStringLiteral("The value of parameter %1 does not fit its type.").arg(p.ParameterName),
                            QStringLiteral("parameters"));
}

void WritePlp(ByteWriter& w, const void* data, std::size_t n)
{
    w.U64(n);
    if (n > 0) {
        w.U32(std::uint32_t(n));
        w.Raw(data, n);
    }
    w.U32(0);
}

void WriteNVarChar(ByteWriter& w, const SqlParameter* p, const QString* text, const Collation& collation)
{
    const qsizetype chars = text ? text->size() : 0;
    const bool max = p ? IsMaxText(*p, chars) : chars > 4000;
    w.U8(std::uint8_t(DataType::NVarChar));
    w.U16(max ? 0xFFFF : 8000);
    collation.Encode(w);
    if (max) {
        if (!text)
            w.U64(PlpNull);
        else
            WritePlp(w, text->utf16(), std::size_t(chars) * 2);
    } else if (!text) {
        w.U16(0xFFFF);
    } else {
        if (p && p->Size > 0 && chars > p->Size)
            WrongValue(*p);
        w.U16(std::uint16_t(chars * 2));
        w.Utf16(*text);
    }
}

template <class T>
const T* ValueAs(const SqlParameter& p)
{
    if (IsNull(p.Value))
        return nullptr;
    const T* v = std::get_if<T>(&p.Value);
    if (!v)
        WrongValue(p);
    return v;
}

std::int64_t IntegerValue(const SqlParameter& p, std::int64_t low, std::int64_t high)
{
    std::int64_t v = 0;
    if (const auto* a = std::get_if<std::uint8_t>(&p.Value)) v = *a;
    else if (const auto* b = std::get_if<std::int16_t>(&p.Value)) v = *b;
    else if (const auto* c = std::get_if<std::int32_t>(&p.Value)) v = *c;
    else if (const auto* d = std::get_if<std::int64_t>(&p.Value)) v = *d;
    else if (const auto* e = std::get_if<bool>(&p.Value)) v = *e ? 1 : 0;
    else WrongValue(p);
    if (v < low || v > high)
        WrongValue(p);
    return v;
}

void WriteParameter(ByteWriter& w, const SqlParameter& p, const Collation& collation)
{
    w.BVarChar(p.ParameterName);
    w.U8(0); // input
    const bool null = IsNull(p.Value);
    switch (p.DbType) {
    case SqlDbType::NVarChar:
        WriteNVarChar(w, &p, ValueAs<QString>(p), collation);
        return;
    case SqlDbType::VarBinary: {
        const QByteArray* bytes = ValueAs<QByteArray>(p);
        const bool max = IsMaxBinary(p, bytes ? bytes->size() : 0);
        w.U8(std::uint8_t(DataType::BigVarBinary));
        w.U16(max ? 0xFFFF : 8000);
        if (max) {
            if (!bytes) w.U64(PlpNull);
            else WritePlp(w, bytes->constData(), std::size_t(bytes->size()));
        } else if (!bytes) {
            w.U16(0xFFFF);
        } else {
            if (p.Size > 0 && bytes->size() > p.Size)
                WrongValue(p);
            w.U16(std::uint16_t(bytes->size()));
            w.Raw(bytes->constData(), std::size_t(bytes->size()));
        }
        return;
    }
    case SqlDbType::Bit:
        w.U8(std::uint8_t(DataType::BitN));
        w.U8(1);
        if (null) { w.U8(0); return; }
        w.U8(1);
        w.U8(IntegerValue(p, 0, 1) != 0 ? 1 : 0);
        return;
    case SqlDbType::TinyInt:
    case SqlDbType::SmallInt:
    case SqlDbType::Int:
    case SqlDbType::BigInt: {
        const std::uint8_t size = p.DbType == SqlDbType::TinyInt ? 1 : p.DbType == SqlDbType::SmallInt ? 2
                                : p.DbType == SqlDbType::Int ? 4 : 8;
        w.U8(std::uint8_t(DataType::IntN));
        w.U8(size);
        if (null) { w.U8(0); return; }
        const std::int64_t v = size == 1 ? IntegerValue(p, 0, 255) : size == 2 ? IntegerValue(p, INT16_MIN, INT16_MAX)
                             : size == 4 ? IntegerValue(p, INT32_MIN, INT32_MAX) : IntegerValue(p, INT64_MIN, INT64_MAX);
        w.U8(size);
        w.Raw(&v, size); // little-endian truncation keeps the low bytes
        return;
    }
    case SqlDbType::Float: {
        w.U8(std::uint8_t(DataType::FloatN));
        w.U8(8);
        if (null) { w.U8(0); return; }
        double v = 0;
        if (const auto* d = std::get_if<double>(&p.Value)) v = *d;
        else if (const auto* f = std::get_if<float>(&p.Value)) v = *f;
        else WrongValue(p);
        w.U8(8);
        w.Raw(&v, 8);
        return;
    }
    case SqlDbType::Decimal: {
        w.U8(std::uint8_t(DataType::DecimalN));
        w.U8(17);
        w.U8(p.Precision);
        w.U8(p.Scale);
        const SqlDecimal* d = ValueAs<SqlDecimal>(p);
        if (!d) { w.U8(0); return; }
        if (d->Scale != p.Scale || d->Precision > p.Precision)
            WrongValue(p);
        w.U8(17);
        w.U8(d->Positive ? 1 : 0);
        w.U64(d->Low);
        w.U64(d->High);
        return;
    }
    case SqlDbType::DateTime2: {
        w.U8(std::uint8_t(DataType::DateTime2N));
        w.U8(7);
        const DateTime* v = ValueAs<DateTime>(p);
        if (!v) { w.U8(0); return; }
        w.U8(8);
        WriteTime(w, v->Ticks % TicksPerDay, 7);
        WriteDate(w, v->Ticks / TicksPerDay);
        return;
    }
    case SqlDbType::DateTimeOffset: {
        w.U8(std::uint8_t(DataType::DateTimeOffsetN));
        w.U8(7);
        const DateTimeOffset* v = ValueAs<DateTimeOffset>(p);
        if (!v) { w.U8(0); return; }
        const std::int64_t utc = v->UtcTicks();
        w.U8(10);
        WriteTime(w, utc % TicksPerDay, 7);
        WriteDate(w, utc / TicksPerDay);
        w.U16(std::uint16_t(v->OffsetMinutes));
        return;
    }
    case SqlDbType::Time: {
        w.U8(std::uint8_t(DataType::TimeN));
        w.U8(7);
        const TimeSpan* v = ValueAs<TimeSpan>(p);
        if (!v) { w.U8(0); return; }
        if (v->Ticks < 0 || v->Ticks >= TicksPerDay)
            WrongValue(p);
        w.U8(5);
        WriteTime(w, v->Ticks, 7);
        return;
    }
    case SqlDbType::UniqueIdentifier: {
        w.U8(std::uint8_t(DataType::Guid));
        w.U8(16);
        const Guid* g = ValueAs<Guid>(p);
        if (!g) { w.U8(0); return; }
        w.U8(16);
        w.Raw(g->Bytes.data(), 16);
        return;
    }
    }
    WrongValue(p);
}

QString Declaration(const SqlParameter& p)
{
    switch (p.DbType) {
    case SqlDbType::NVarChar: {
        const auto* text = std::get_if<QString>(&p.Value);
        return IsMaxText(p, text ? text->size() : 0) ? QStringLiteral("nvarchar(max)") : QStringLiteral("nvarchar(4000)");
    }
    case SqlDbType::VarBinary: {
        const auto* bytes = std::get_if<QByteArray>(&p.Value);
        return IsMaxBinary(p, bytes ? bytes->size() : 0) ? QStringLiteral("varbinary(max)") : QStringLiteral("varbinary(8000)");
    }
    case SqlDbType::Bit: return QStringLiteral("bit");
    case SqlDbType::TinyInt: return QStringLiteral("tinyint");
    case SqlDbType::SmallInt: return QStringLiteral("smallint");
    case SqlDbType::Int: return QStringLiteral("int");
    case SqlDbType::BigInt: return QStringLiteral("bigint");
    case SqlDbType::Float: return QStringLiteral("float");
    case SqlDbType::Decimal:
        if (p.Precision < 1 || p.Precision > 38 || p.Scale > p.Precision)
            WrongValue(p);
        return QStringLiteral("decimal(%1,%2)").arg(p.Precision).arg(p.Scale);
    case SqlDbType::DateTime2: return QStringLiteral("datetime2(7)");
    case SqlDbType::DateTimeOffset: return QStringLiteral("datetimeoffset(7)");
    case SqlDbType::Time: return QStringLiteral("time(7)");
    case SqlDbType::UniqueIdentifier: return QStringLiteral("uniqueidentifier");
    }
    WrongValue(p);
}

} // namespace

void WriteAllHeaders(ByteWriter& w, std::uint64_t transactionDescriptor)
{
    w.U32(22);
    w.U32(18);
    w.U16(2);
    w.U64(transactionDescriptor);
    w.U32(1);
}

Bytes EncodeSqlBatch(QStringView text, std::uint64_t transactionDescriptor)
{
    Bytes out;
    out.reserve(22 + std::size_t(text.size()) * 2);
    ByteWriter w(out);
    WriteAllHeaders(w, transactionDescriptor);
    w.Utf16(text);
    return out;
}

QString DeclareParameters(const SqlParameterCollection& parameters)
{
    QStringList parts;
    for (const SqlParameter& p : parameters) {
        if (!IsParameterName(p.ParameterName))
            throw ArgumentException(QStringLiteral("'%1' is not a valid parameter name.").arg(p.ParameterName),
                                    QStringLiteral("parameters"));
        parts << p.ParameterName + u' ' + Declaration(p);
    }
    return parts.join(QStringLiteral(", "));
}

Bytes EncodeExecuteSql(QStringView statement, const SqlParameterCollection& parameters,
                       std::uint64_t transactionDescriptor, const Collation& collation)
{
    const QString declarations = DeclareParameters(parameters);
    Bytes out;
    ByteWriter w(out);
    WriteAllHeaders(w, transactionDescriptor);
    w.U16(0xFFFF);
    w.U16(ProcExecuteSql);
    w.U16(0); // option flags
    const QString stmt = statement.toString();
    w.U8(0); // unnamed @stmt
    w.U8(0);
    WriteNVarChar(w, nullptr, &stmt, collation);
    w.U8(0); // unnamed @params
    w.U8(0);
    WriteNVarChar(w, nullptr, &declarations, collation);
    for (const SqlParameter& p : parameters)
        WriteParameter(w, p, collation);
    return out;
}

Bytes EncodeTransactionRequest(TransactionRequest request, std::uint64_t transactionDescriptor)
{
    Bytes out;
    ByteWriter w(out);
    WriteAllHeaders(w, transactionDescriptor);
    w.U16(std::uint16_t(request));
    if (request == TransactionRequest::Begin) {
        w.U8(IsolationReadCommitted);
        w.U8(0); // no name
    } else {
        w.U8(0); // no name
        w.U8(0); // fBeginXact: do not start a new transaction
    }
    return out;
}

Bytes EncodeFedAuthToken(QStringView token)
{
    Bytes out;
    ByteWriter w(out);
    const std::uint32_t bytes = std::uint32_t(token.size()) * 2;
    w.U32(bytes + 4);
    w.U32(bytes);
    w.Utf16(token);
    return out;
}

} // namespace Tessary::Platform::SqlClient::Codec
