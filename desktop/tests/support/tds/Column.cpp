#include "support/tds/Column.h"

#include "support/tds/ValueText.h"
#include "support/tds/Wire.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Tessary::Tests::Tds {

namespace {

[[noreturn]] void Misfit(const Column& c, const char* why)
{
    throw std::invalid_argument("column " + c.Name().toStdString() + ": " + why);
}

int DecimalBytes(int precision)
{
    return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17;
}

// TIMEN, DATETIME2N and DATETIMEOFFSETN keep the time in 3 to 5 bytes by scale (MS-TDS 2.2.5.5.1.8).
int TimeBytes(int scale)
{
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

std::int64_t AsInteger(const Column& c, const Value& v)
{
    if (const auto* i = std::get_if<std::int64_t>(&v.Get()))
        return *i;
    if (const auto* b = std::get_if<bool>(&v.Get()))
        return *b ? 1 : 0;
    Misfit(c, "expects an integer value");
}

double AsDouble(const Column& c, const Value& v)
{
    if (const auto* d = std::get_if<double>(&v.Get()))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v.Get()))
        return static_cast<double>(*i);
    Misfit(c, "expects a number");
}

const QString& AsText(const Column& c, const Value& v)
{
    if (const auto* s = std::get_if<QString>(&v.Get()))
        return *s;
    Misfit(c, "expects a text value");
}

QString NumberText(const Column& c, const Value& v)
{
    if (const auto* i = std::get_if<std::int64_t>(&v.Get()))
        return QString::number(*i);
    return AsText(c, v);
}

void CheckRange(const Column& c, std::int64_t v, std::int64_t lo, std::int64_t hi)
{
    if (v < lo || v > hi)
        Misfit(c, "value out of the type's range");
}

ValueText::DateTimeParts Temporal(const Column& c, const Value& v, int scale)
{
    return ValueText::ParseDateTime(AsText(c, v), scale);
}

// DATETIME: days since 1900-01-01 and 1/300 s ticks (MS-TDS 2.2.5.5.1.8).
void DateTimeData(WireWriter& w, const Column& c, const Value& v, bool small)
{
    const auto p = Temporal(c, v, 7);
    const std::int64_t days1900 = p.days - 693595;
    if (small) {
        if (days1900 < 0 || days1900 > 0xFFFF || p.timeUnits % 600000000 != 0)
            Misfit(c, "smalldatetime keeps whole minutes from 1900-01-01 to 2079-06-06");
        w.U16(static_cast<std::uint16_t>(days1900));
        w.U16(static_cast<std::uint16_t>(p.timeUnits / 600000000));
        return;
    }
    if (days1900 < -53690)
        Misfit(c, "datetime starts at 1753-01-01");
    std::int64_t ticks = (p.timeUnits * 3 + 50000) / 100000;
    std::int64_t day = days1900;
    if (ticks >= 25920000) { // 23:59:59.999 rounds to the next midnight, as the server's own cast does
        ticks -= 25920000;
        ++day;
    }
    w.U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(day)));
    w.U32(static_cast<std::uint32_t>(ticks));
}

void MoneyData(WireWriter& w, const Column& c, const Value& v, bool small)
{
    bool negative = false;
    unsigned __int128 magnitude = 0;
    ValueText::ParseDecimal(NumberText(c, v), 19, 4, negative, magnitude);
    // Negated as unsigned: the smallest money value's magnitude, 2^63, has no positive int64.
    const auto bits = static_cast<std::uint64_t>(magnitude);
    const auto scaled = static_cast<std::int64_t>(negative ? 0 - bits : bits);
    if (small) {
        CheckRange(c, scaled, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        w.U32(static_cast<std::uint32_t>(scaled));
        return;
    }
    // MONEY is two 32-bit halves, the high one first (MS-TDS 2.2.5.5.1.4).
    w.U32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(scaled) >> 32));
    w.U32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(scaled) & 0xFFFFFFFF));
}

void TimeData(WireWriter& w, std::int64_t units, int scale) { w.Le(static_cast<std::uint64_t>(units), TimeBytes(scale)); }

} // namespace

Value Value::Variant(const Column& baseType, Value value)
{
    Value v;
    v.m_v = std::make_shared<const VariantOf>(VariantOf{baseType, std::move(value)});
    return v;
}

QByteArray Collation::Bytes() const
{
    WireWriter w;
    w.U32(info);
    w.U8(sortId);
    return w.Bytes();
}

Column Column::Fixed(QString name, TdsType type)
{
    const int size = type == TdsType::Int1 || type == TdsType::Bit ? 1
        : type == TdsType::Int2 ? 2
        : type == TdsType::Int4 || type == TdsType::Flt4 || type == TdsType::Money4 || type == TdsType::DateTim4 ? 4
        : 8;
    return Column(std::move(name), type, size);
}

Column Column::Decimal(QString name, int precision, int scale)
{
    if (precision < 1 || precision > 38 || scale < 0 || scale > precision)
        throw std::invalid_argument("decimal precision 1..38 and scale 0..precision");
    Column c(std::move(name), TdsType::DecimalN, DecimalBytes(precision));
    c.m_precision = precision;
    c.m_scale = scale;
    return c;
}

Column Column::Numeric(QString name, int precision, int scale)
{
    Column c = Decimal(std::move(name), precision, scale);
    c.m_type = TdsType::NumericN;
    return c;
}

Column Column::Date(QString name) { return Column(std::move(name), TdsType::DateN, 3); }

Column Column::Time(QString name, int scale)
{
    if (scale < 0 || scale > 7)
        throw std::invalid_argument("time scale 0..7");
    Column c(std::move(name), TdsType::TimeN, TimeBytes(scale));
    c.m_scale = scale;
    return c;
}

Column Column::DateTime2(QString name, int scale)
{
    Column c = Time(std::move(name), scale);
    c.m_type = TdsType::DateTime2N;
    c.m_length += 3;
    return c;
}

Column Column::DateTimeOffset(QString name, int scale)
{
    Column c = Time(std::move(name), scale);
    c.m_type = TdsType::DateTimeOffsetN;
    c.m_length += 5;
    return c;
}

Column Column::UniqueIdentifier(QString name) { return Column(std::move(name), TdsType::Guid, 16); }

Column Column::NVarChar(QString name, int length)
{
    if (length != Max && (length < 1 || length > 4000))
        throw std::invalid_argument("nvarchar length 1..4000 or Max");
    return Column(std::move(name), TdsType::NVarChar, length == Max ? 0xFFFF : length * 2);
}

Column Column::NChar(QString name, int length)
{
    if (length < 1 || length > 4000)
        throw std::invalid_argument("nchar length 1..4000");
    return Column(std::move(name), TdsType::NChar, length * 2);
}

Column Column::VarChar(QString name, int length, Collation collation)
{
    if (length != Max && (length < 1 || length > 8000))
        throw std::invalid_argument("varchar length 1..8000 or Max");
    Column c(std::move(name), TdsType::BigVarChar, length == Max ? 0xFFFF : length);
    c.m_collation = collation;
    return c;
}

Column Column::Char(QString name, int length, Collation collation)
{
    if (length < 1 || length > 8000)
        throw std::invalid_argument("char length 1..8000");
    Column c(std::move(name), TdsType::BigChar, length);
    c.m_collation = collation;
    return c;
}

Column Column::VarBinary(QString name, int length)
{
    if (length != Max && (length < 1 || length > 8000))
        throw std::invalid_argument("varbinary length 1..8000 or Max");
    return Column(std::move(name), TdsType::BigVarBinary, length == Max ? 0xFFFF : length);
}

Column Column::Binary(QString name, int length)
{
    if (length < 1 || length > 8000)
        throw std::invalid_argument("binary length 1..8000");
    return Column(std::move(name), TdsType::BigBinary, length);
}

Column Column::Xml(QString name) { return Column(std::move(name), TdsType::Xml, 0xFFFF); }

Column Column::Variant(QString name) { return Column(std::move(name), TdsType::Variant, 8009); }

Column Column::Text(QString name, Collation collation)
{
    Column c(std::move(name), TdsType::Text, 0x7FFFFFFF);
    c.m_collation = collation;
    return c;
}

Column Column::NText(QString name) { return Column(std::move(name), TdsType::NText, 0x7FFFFFFE); }

Column Column::Image(QString name) { return Column(std::move(name), TdsType::Image, 0x7FFFFFFF); }

Column Column::Udt(QString name, QString typeName, QString assemblyName)
{
    Column c(std::move(name), TdsType::Udt, 0xFFFF);
    c.m_udtType = std::move(typeName);
    c.m_udtAssembly = std::move(assemblyName);
    return c;
}

Column Column::Nullable(bool nullable) const
{
    Column c = *this;
    c.m_nullable = nullable;
    if (!nullable)
        return c;
    switch (m_type) {
    case TdsType::Int1: case TdsType::Int2: case TdsType::Int4: case TdsType::Int8: c.m_type = TdsType::IntN; break;
    case TdsType::Bit: c.m_type = TdsType::BitN; break;
    case TdsType::Flt4: case TdsType::Flt8: c.m_type = TdsType::FltN; break;
    case TdsType::Money: case TdsType::Money4: c.m_type = TdsType::MoneyN; break;
    case TdsType::DateTime: case TdsType::DateTim4: c.m_type = TdsType::DateTimN; break;
    default: break;
    }
    return c;
}

bool Column::IsPlp() const
{
    return m_type == TdsType::Xml || m_type == TdsType::Udt
        || ((m_type == TdsType::NVarChar || m_type == TdsType::BigVarChar || m_type == TdsType::BigVarBinary)
            && m_length == 0xFFFF);
}

void Column::EncodeMetadata(WireWriter& out) const
{
    out.U32(0);
    out.U16(m_nullable ? 0x0001 : 0x0000);
    EncodeTypeInfo(out);
    if (m_type == TdsType::Text || m_type == TdsType::NText || m_type == TdsType::Image) {
        out.U8(1); // TableName: one part
        out.UsVarChar(QStringLiteral("t"));
    }
    out.BVarChar(m_name);
}

void Column::EncodeTypeInfo(WireWriter& out) const
{
    out.U8(static_cast<std::uint8_t>(m_type));
    switch (m_type) {
    case TdsType::Int1: case TdsType::Int2: case TdsType::Int4: case TdsType::Int8: case TdsType::Bit:
    case TdsType::Flt4: case TdsType::Flt8: case TdsType::Money: case TdsType::Money4:
    case TdsType::DateTime: case TdsType::DateTim4: case TdsType::DateN:
        return;
    case TdsType::IntN: case TdsType::BitN: case TdsType::FltN: case TdsType::MoneyN: case TdsType::DateTimN:
    case TdsType::Guid:
        out.U8(static_cast<std::uint8_t>(m_length));
        return;
    case TdsType::DecimalN: case TdsType::NumericN:
        out.U8(static_cast<std::uint8_t>(m_length));
        out.U8(static_cast<std::uint8_t>(m_precision));
        out.U8(static_cast<std::uint8_t>(m_scale));
        return;
    case TdsType::TimeN: case TdsType::DateTime2N: case TdsType::DateTimeOffsetN:
        out.U8(static_cast<std::uint8_t>(m_scale));
        return;
    case TdsType::BigVarChar: case TdsType::BigChar: case TdsType::NVarChar: case TdsType::NChar:
        out.U16(static_cast<std::uint16_t>(m_length));
        out.Raw(m_collation.Bytes());
        return;
    case TdsType::BigVarBinary: case TdsType::BigBinary:
        out.U16(static_cast<std::uint16_t>(m_length));
        return;
    case TdsType::Xml:
        out.U8(0); // no schema collection
        return;
    case TdsType::Variant: case TdsType::Image:
        out.U32(static_cast<std::uint32_t>(m_length));
        return;
    case TdsType::Text: case TdsType::NText:
        out.U32(static_cast<std::uint32_t>(m_length));
        out.Raw(m_collation.Bytes());
        return;
    case TdsType::Udt:
        out.U16(static_cast<std::uint16_t>(m_length));
        out.BVarChar(QStringLiteral("master"));
        out.BVarChar(QStringLiteral("sys"));
        out.BVarChar(m_udtType);
        out.UsVarChar(m_udtAssembly);
        return;
    }
}

QByteArray Column::ValueData(const Value& v) const
{
    WireWriter w;
    switch (m_type) {
    case TdsType::Int1: case TdsType::Int2: case TdsType::Int4: case TdsType::Int8: case TdsType::IntN: {
        const std::int64_t i = AsInteger(*this, v);
        if (m_length == 1) CheckRange(*this, i, 0, 255);
        if (m_length == 2) CheckRange(*this, i, INT16_MIN, INT16_MAX);
        if (m_length == 4) CheckRange(*this, i, INT32_MIN, INT32_MAX);
        w.Le(static_cast<std::uint64_t>(i), m_length);
        break;
    }
    case TdsType::Bit: case TdsType::BitN: {
        const std::int64_t i = AsInteger(*this, v);
        CheckRange(*this, i, 0, 1);
        w.U8(static_cast<std::uint8_t>(i));
        break;
    }
    case TdsType::Flt4: case TdsType::Flt8: case TdsType::FltN:
        if (m_length == 4) {
            const float f = static_cast<float>(AsDouble(*this, v));
            w.Raw(QByteArray(reinterpret_cast<const char*>(&f), 4));
        } else {
            const double d = AsDouble(*this, v);
            w.Raw(QByteArray(reinterpret_cast<const char*>(&d), 8));
        }
        break;
    case TdsType::Money: case TdsType::Money4: case TdsType::MoneyN:
        MoneyData(w, *this, v, m_length == 4);
        break;
    case TdsType::DateTime: case TdsType::DateTim4: case TdsType::DateTimN:
        DateTimeData(w, *this, v, m_length == 4);
        break;
    case TdsType::DecimalN: case TdsType::NumericN: {
        bool negative = false;
        unsigned __int128 magnitude = 0;
        ValueText::ParseDecimal(NumberText(*this, v), m_precision, m_scale, negative, magnitude);
        w.U8(negative ? 0 : 1);
        w.Le(static_cast<std::uint64_t>(magnitude), std::min(8, m_length - 1));
        if (m_length > 9)
            w.Le(static_cast<std::uint64_t>(magnitude >> 64), m_length - 9);
        break;
    }
    case TdsType::DateN: {
        const auto p = Temporal(*this, v, 0);
        if (!p.hasDate || p.hasTime)
            Misfit(*this, "date expects \"YYYY-MM-DD\"");
        w.Le(static_cast<std::uint64_t>(p.days), 3);
        break;
    }
    case TdsType::TimeN: {
        const auto p = Temporal(*this, v, m_scale);
        if (p.hasDate || !p.hasTime)
            Misfit(*this, "time expects \"hh:mm:ss[.fffffff]\"");
        TimeData(w, p.timeUnits, m_scale);
        break;
    }
    case TdsType::DateTime2N: case TdsType::DateTimeOffsetN: {
        auto p = Temporal(*this, v, m_scale);
        if (!p.hasDate)
            Misfit(*this, "expects a date and time");
        if (m_type == TdsType::DateTimeOffsetN) {
            // The wire keeps UTC and the offset apart (MS-TDS 2.2.5.5.1.8).
            std::int64_t perMinute = 60;
            for (int i = 0; i < m_scale; ++i)
                perMinute *= 10;
            const std::int64_t perDay = perMinute * 1440;
            std::int64_t total = p.days * perDay + p.timeUnits - p.offsetMinutes * perMinute;
            p.days = total / perDay;
            p.timeUnits = total % perDay;
        }
        TimeData(w, p.timeUnits, m_scale);
        w.Le(static_cast<std::uint64_t>(p.days), 3);
        if (m_type == TdsType::DateTimeOffsetN)
            w.U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(p.offsetMinutes)));
        break;
    }
    case TdsType::Guid:
        if (const auto* b = std::get_if<QByteArray>(&v.Get())) {
            if (b->size() != 16)
                Misfit(*this, "uniqueidentifier bytes are 16");
            w.Raw(*b);
        } else {
            w.Raw(ValueText::ParseGuid(AsText(*this, v)));
        }
        break;
    case TdsType::BigVarChar: case TdsType::BigChar: case TdsType::Text:
        if (const auto* b = std::get_if<QByteArray>(&v.Get()))
            w.Raw(*b);
        else
            w.Raw(ValueText::Encode(AsText(*this, v), m_collation.codePage));
        if (m_type == TdsType::BigChar && w.Size() < m_length)
            w.Raw(QByteArray(m_length - w.Size(), ' '));
        break;
    case TdsType::NVarChar: case TdsType::NChar: case TdsType::Xml: case TdsType::NText:
        if (const auto* b = std::get_if<QByteArray>(&v.Get()))
            w.Raw(*b);
        else
            w.Utf16(AsText(*this, v));
        if (m_type == TdsType::NChar && w.Size() < m_length)
            w.Utf16(QString((m_length - w.Size()) / 2, QLatin1Char(' ')));
        break;
    case TdsType::BigVarBinary: case TdsType::BigBinary: case TdsType::Image: case TdsType::Udt:
        if (const auto* b = std::get_if<QByteArray>(&v.Get()))
            w.Raw(*b);
        else
            Misfit(*this, "expects Value::Bytes");
        if (m_type == TdsType::BigBinary && w.Size() < m_length)
            w.Raw(QByteArray(m_length - w.Size(), '\0'));
        break;
    case TdsType::Variant:
        EncodeVariant(w, v);
        break;
    }
    if (m_length != 0xFFFF && m_type != TdsType::Variant && w.Size() > m_length)
        Misfit(*this, "value longer than the column");
    return w.Bytes();
}

void Column::EncodeVariant(WireWriter& w, const Value& v) const
{
    const auto* inner = std::get_if<std::shared_ptr<const Value::VariantOf>>(&v.Get());
    if (!inner)
        Misfit(*this, "expects Value::Variant");
    const Column& base = (*inner)->base;
    if (base.IsPlp() || base.IsNullable())
        Misfit(*this, "a sql_variant base type is a NOT NULL, non-(max) type");
    // SSVARIANT: base type, property bytes, properties, data (MS-TDS 2.2.5.5.4).
    WireWriter props;
    switch (base.m_type) {
    case TdsType::DecimalN: case TdsType::NumericN:
        props.U8(static_cast<std::uint8_t>(base.m_precision));
        props.U8(static_cast<std::uint8_t>(base.m_scale));
        break;
    case TdsType::TimeN: case TdsType::DateTime2N: case TdsType::DateTimeOffsetN:
        props.U8(static_cast<std::uint8_t>(base.m_scale));
        break;
    case TdsType::BigVarChar: case TdsType::BigChar: case TdsType::NVarChar: case TdsType::NChar:
        props.Raw(base.m_collation.Bytes());
        props.U16(static_cast<std::uint16_t>(base.m_length));
        break;
    case TdsType::BigVarBinary: case TdsType::BigBinary:
        props.U16(static_cast<std::uint16_t>(base.m_length));
        break;
    default:
        break;
    }
    w.U8(static_cast<std::uint8_t>(base.m_type));
    w.U8(static_cast<std::uint8_t>(props.Size()));
    w.Raw(props.Bytes());
    w.Raw(base.ValueData((*inner)->value));
}

void Column::EncodeValue(WireWriter& out, const Value& v, const PlpOptions& plp) const
{
    if (IsPlp()) {
        if (v.IsNull()) {
            out.U64(0xFFFFFFFFFFFFFFFFull);
            return;
        }
        const QByteArray data = ValueData(v);
        out.U64(plp.unknownLength ? 0xFFFFFFFFFFFFFFFEull : static_cast<std::uint64_t>(data.size()));
        const int chunk = plp.chunkSize > 0 ? plp.chunkSize : std::max<int>(1, static_cast<int>(data.size()));
        for (int at = 0; at < data.size(); at += chunk) {
            const int n = std::min<int>(chunk, static_cast<int>(data.size()) - at);
            out.U32(static_cast<std::uint32_t>(n));
            out.Raw(data.mid(at, n));
        }
        out.U32(0);
        return;
    }
    const bool fixed = m_type == TdsType::Int1 || m_type == TdsType::Int2 || m_type == TdsType::Int4
        || m_type == TdsType::Int8 || m_type == TdsType::Bit || m_type == TdsType::Flt4 || m_type == TdsType::Flt8
        || m_type == TdsType::Money || m_type == TdsType::Money4 || m_type == TdsType::DateTime
        || m_type == TdsType::DateTim4;
    if (v.IsNull()) {
        if (fixed)
            Misfit(*this, "NULL in a NOT NULL column (use Nullable())");
        switch (m_type) {
        case TdsType::BigVarChar: case TdsType::BigChar: case TdsType::NVarChar: case TdsType::NChar:
        case TdsType::BigVarBinary: case TdsType::BigBinary:
            out.U16(0xFFFF);
            return;
        case TdsType::Variant:
            out.U32(0);
            return;
        default:
            out.U8(0);
            return;
        }
    }
    const QByteArray data = ValueData(v);
    if (m_type == TdsType::Text || m_type == TdsType::NText || m_type == TdsType::Image) {
        out.U8(16);
        out.Raw(QByteArray(16, '\x01')); // text pointer
        out.Raw(QByteArray(8, '\x02'));  // timestamp
        out.U32(static_cast<std::uint32_t>(data.size()));
        out.Raw(data);
        return;
    }
    switch (m_type) {
    case TdsType::BigVarChar: case TdsType::BigChar: case TdsType::NVarChar: case TdsType::NChar:
    case TdsType::BigVarBinary: case TdsType::BigBinary:
        out.U16(static_cast<std::uint16_t>(data.size()));
        break;
    case TdsType::Variant:
        out.U32(static_cast<std::uint32_t>(data.size()));
        break;
    default:
        if (!fixed)
            out.U8(static_cast<std::uint8_t>(data.size()));
        break;
    }
    out.Raw(data);
}

} // namespace Tessary::Tests::Tds
