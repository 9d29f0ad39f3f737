#include "engine/DataValues.h"

#include "engine/DataValueAs.h"
#include "engine/DataTypes.h"
#include "engine/DateTicks.h"
#include "engine/FloatText.h"
#include "engine/GuidText.h"
#include "engine/RowReader.h"
#include "engine/RowsmithException.h"
#include "platform/core/Exceptions.h"

#include <cmath>

namespace Tessary::Rowsmith {

namespace {

template <class T>
const T& As(const DataValue& value, ValueKind kind)
{
    return DataValueAs<T>(value, kind);
}

template <class T>
int Sign(const T& a, const T& b) noexcept
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int OrderDouble(double a, double b) noexcept
{
    const bool aNan = std::isnan(a), bNan = std::isnan(b);
    if (aNan || bNan)
        return aNan && bNan ? 0 : (aNan ? -1 : 1);
    return Sign(a, b);
}

qsizetype TrimmedLength(QStringView text) noexcept
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return n;
}

// The server's order for text: the shorter text counts as padded with spaces, so a character
// below U+0020 after a common prefix sorts before the shorter text.
int OrderText(QStringView a, QStringView b) noexcept
{
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = i < a.size() ? a[i].unicode() : u' ';
        const char16_t y = i < b.size() ? b[i].unicode() : u' ';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool SameText(QStringView a, QStringView b) noexcept
{
    return a.left(TrimmedLength(a)) == b.left(TrimmedLength(b));
}

int OrderGuid(const GuidValue& a, const GuidValue& b) noexcept
{
    static constexpr int Sequence[16] = {10, 11, 12, 13, 14, 15, 8, 9, 6, 7, 4, 5, 0, 1, 2, 3};
    for (int at : Sequence)
        if (a.Bytes[at] != b.Bytes[at])
            return a.Bytes[at] < b.Bytes[at] ? -1 : 1;
    return 0;
}

bool SameDouble(double a, double b) noexcept { return a == b || (std::isnan(a) && std::isnan(b)); }

QString Hex(const QByteArray& bytes, qsizetype count)
{
    static const char Digits[] = "0123456789ABCDEF";
    QString text = QStringLiteral("0x");
    text.reserve(2 + 2 * count);
    for (qsizetype i = 0; i < count; ++i) {
        const auto b = static_cast<quint8>(bytes[i]);
        text += QLatin1Char(Digits[b >> 4]);
        text += QLatin1Char(Digits[b & 15]);
    }
    return text;
}

QString DisplayDateTime(qint64 ticks)
{
    const DateTicks::Parts p = DateTicks::Split(ticks);
    QString text = DateTicks::Date(p);
    if (p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.Fraction == 0)
        return text;
    text += u' ' + DateTicks::Clock(p);
    const QString fraction = DateTicks::TrimmedFraction(p.Fraction);
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    return text;
}

QString DisplayOffset(const DateTimeOffsetValue& value)
{
    const DateTicks::Parts p = DateTicks::Split(value.LocalTicks());
    QString text = DateTicks::Date(p) + u' ' + DateTicks::Clock(p);
    const QString fraction = DateTicks::TrimmedFraction(p.Fraction);
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    return text + u' ' + DateTicks::Offset(value.OffsetMinutes);
}

QString DisplayDuration(qint64 ticks)
{
    QString text;
    // The most negative tick count has no positive twin; its magnitude still fits unsigned.
    quint64 magnitude = ticks < 0 ? quint64(-(ticks + 1)) + 1 : quint64(ticks);
    if (ticks < 0)
        text += u'-';
    const quint64 days = magnitude / TicksPerDay;
    const quint64 rest = magnitude % TicksPerDay;
    if (days > 0)
        text += QString::number(days) + u'.';
    const quint64 seconds = rest / TicksPerSecond;
    const auto two = [](quint64 n) { return QString::number(n).rightJustified(2, u'0'); };
    text += two(seconds / 3600) + u':' + two(seconds / 60 % 60) + u':' + two(seconds % 60);
    if (const quint64 fraction = rest % TicksPerSecond; fraction != 0)
        text += u'.' + DateTicks::FractionDigits(static_cast<qint64>(fraction), 7);
    return text;
}

} // namespace

QString ToString(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Integer: return QStringLiteral("Integer");
    case ValueKind::Decimal: return QStringLiteral("Decimal");
    case ValueKind::Float: return QStringLiteral("Float");
    case ValueKind::Bit: return QStringLiteral("Bit");
    case ValueKind::Text: return QStringLiteral("Text");
    case ValueKind::Binary: return QStringLiteral("Binary");
    case ValueKind::Date: return QStringLiteral("Date");
    case ValueKind::DateTime: return QStringLiteral("DateTime");
    case ValueKind::Time: return QStringLiteral("Time");
    case ValueKind::DateTimeOffset: return QStringLiteral("DateTimeOffset");
    case ValueKind::Guid: return QStringLiteral("Guid");
    case ValueKind::Xml: return QStringLiteral("Xml");
    case ValueKind::Variant: return QStringLiteral("Variant");
    case ValueKind::Clr: return QStringLiteral("Clr");
    }
    return QString::number(static_cast<int>(kind));
}

ValueKind DataValues::Kind(const QString& type)
{
    const auto family = DataTypes::Family(type);
    if (family) {
        static const std::pair<const char16_t*, ValueKind> Kinds[] = {
            {u"integer", ValueKind::Integer}, {u"decimal", ValueKind::Decimal}, {u"float", ValueKind::Float},
            {u"bit", ValueKind::Bit}, {u"text", ValueKind::Text}, {u"binary", ValueKind::Binary},
            {u"date", ValueKind::Date}, {u"datetime", ValueKind::DateTime}, {u"time", ValueKind::Time},
            {u"datetimeoffset", ValueKind::DateTimeOffset}, {u"uniqueidentifier", ValueKind::Guid},
            {u"xml", ValueKind::Xml}, {u"sql_variant", ValueKind::Variant}, {u"hierarchyid", ValueKind::Clr},
            {u"geography", ValueKind::Clr}, {u"geometry", ValueKind::Clr}};
        for (const auto& [name, kind] : Kinds)
            if (*family == QStringView(name))
                return kind;
    }
    throw Platform::Core::ArgumentException(QStringLiteral("The type ") + type + QStringLiteral(" is not compared."),
                                            QStringLiteral("Type"));
}

DataValue DataValues::Read(const RowReader& reader, int index, ValueKind kind)
{
    if (reader.IsDBNull(index))
        return {};
    switch (kind) {
    case ValueKind::Integer: return reader.GetInt64(index);
    case ValueKind::Decimal: return reader.GetDecimal(index);
    case ValueKind::Float: return reader.GetDouble(index);
    case ValueKind::Bit: return reader.GetBoolean(index);
    case ValueKind::Text:
    case ValueKind::Xml: return reader.GetString(index);
    case ValueKind::Binary:
    case ValueKind::Clr: return reader.GetBytes(index);
    case ValueKind::Date:
    case ValueKind::DateTime: return reader.GetDateTime(index);
    case ValueKind::Time: return reader.GetTimeSpan(index);
    case ValueKind::DateTimeOffset: return reader.GetDateTimeOffset(index);
    case ValueKind::Guid: return reader.GetGuid(index);
    case ValueKind::Variant: return reader.GetVariant(index);
    }
    return reader.GetVariant(index);
}

int DataValues::Order(ValueKind kind, const DataValue& a, const DataValue& b)
{
    if (kind == ValueKind::Xml || kind == ValueKind::Variant)
        throw Platform::Core::ArgumentException(ToString(kind) + QStringLiteral(" values can not be a key."),
                                                QStringLiteral("Kind"));
    const bool aNull = IsNull(a), bNull = IsNull(b);
    if (aNull || bNull)
        return aNull && bNull ? 0 : (aNull ? -1 : 1);
    switch (kind) {
    case ValueKind::Integer: return Sign(As<qint64>(a, kind), As<qint64>(b, kind));
    case ValueKind::Decimal: return ExactDecimal::Compare(As<ExactDecimal>(a, kind), As<ExactDecimal>(b, kind));
    case ValueKind::Float: return OrderDouble(As<double>(a, kind), As<double>(b, kind));
    case ValueKind::Bit: return Sign(As<bool>(a, kind), As<bool>(b, kind));
    case ValueKind::Text: return OrderText(As<QString>(a, kind), As<QString>(b, kind));
    case ValueKind::Binary:
    case ValueKind::Clr: return OrderBytes(As<QByteArray>(a, kind), As<QByteArray>(b, kind));
    case ValueKind::Date:
    case ValueKind::DateTime: return Sign(As<DateTimeValue>(a, kind).Ticks, As<DateTimeValue>(b, kind).Ticks);
    case ValueKind::Time: return Sign(As<TimeValue>(a, kind).Ticks, As<TimeValue>(b, kind).Ticks);
    case ValueKind::DateTimeOffset:
        return Sign(As<DateTimeOffsetValue>(a, kind).UtcTicks, As<DateTimeOffsetValue>(b, kind).UtcTicks);
    case ValueKind::Guid: return OrderGuid(As<GuidValue>(a, kind), As<GuidValue>(b, kind));
    case ValueKind::Xml:
    case ValueKind::Variant: break;
    }
    throw Platform::Core::ArgumentException(ToString(kind) + QStringLiteral(" values can not be a key."),
                                            QStringLiteral("Kind"));
}

bool DataValues::Same(ValueKind kind, const DataValue& a, const DataValue& b)
{
    const bool aNull = IsNull(a), bNull = IsNull(b);
    if (aNull || bNull)
        return aNull && bNull;
    switch (kind) {
    case ValueKind::Integer: return As<qint64>(a, kind) == As<qint64>(b, kind);
    case ValueKind::Decimal: return ExactDecimal::Compare(As<ExactDecimal>(a, kind), As<ExactDecimal>(b, kind)) == 0;
    case ValueKind::Float: return SameDouble(As<double>(a, kind), As<double>(b, kind));
    case ValueKind::Bit: return As<bool>(a, kind) == As<bool>(b, kind);
    case ValueKind::Text: return SameText(As<QString>(a, kind), As<QString>(b, kind));
    case ValueKind::Binary: return OrderBytes(As<QByteArray>(a, kind), As<QByteArray>(b, kind)) == 0;
    case ValueKind::Date:
    case ValueKind::DateTime: return As<DateTimeValue>(a, kind) == As<DateTimeValue>(b, kind);
    case ValueKind::Time: return As<TimeValue>(a, kind) == As<TimeValue>(b, kind);
    case ValueKind::DateTimeOffset: return As<DateTimeOffsetValue>(a, kind) == As<DateTimeOffsetValue>(b, kind);
    case ValueKind::Guid: return As<GuidValue>(a, kind) == As<GuidValue>(b, kind);
    case ValueKind::Xml: return As<QString>(a, kind) == As<QString>(b, kind);
    case ValueKind::Variant: return SameVariant(a, b);
    case ValueKind::Clr: return As<QByteArray>(a, kind) == As<QByteArray>(b, kind);
    }
    return SameVariant(a, b);
}

bool DataValues::SameVariant(const DataValue& a, const DataValue& b)
{
    if (a.index() != b.index())
        return false;
    if (const auto* x = std::get_if<ExactDecimal>(&a))
        return ExactDecimal::Compare(*x, std::get<ExactDecimal>(b)) == 0;
    if (const auto* x = std::get_if<double>(&a))
        return SameDouble(*x, std::get<double>(b));
    if (const auto* x = std::get_if<float>(&a))
        return SameDouble(*x, std::get<float>(b));
    return a == b;
}

QString DataValues::TrimEnd(const QString& text)
{
    return text.left(TrimmedLength(text));
}

int DataValues::OrderBytes(const QByteArray& a, const QByteArray& b) noexcept
{
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int x = i < a.size() ? static_cast<quint8>(a[i]) : 0;
        const int y = i < b.size() ? static_cast<quint8>(b[i]) : 0;
        if (x != y)
            return x - y;
    }
    return 0;
}

QString DataValues::Display(const DataValue& value)
{
    struct Shown {
        QString operator()(std::monostate) const { return QStringLiteral("NULL"); }
        QString operator()(const QString& text) const { return text; }
        QString operator()(const QByteArray& bytes) const
        {
            if (bytes.size() <= 32)
                return Hex(bytes, bytes.size());
            return Hex(bytes, 32) + QStringLiteral("... (") + QString::number(bytes.size()) + QStringLiteral(" bytes)");
        }
        QString operator()(bool b) const { return b ? QStringLiteral("1") : QStringLiteral("0"); }
        QString operator()(const DateTimeValue& d) const { return DisplayDateTime(d.Ticks); }
        QString operator()(const DateTimeOffsetValue& d) const { return DisplayOffset(d); }
        QString operator()(const TimeValue& t) const { return DisplayDuration(t.Ticks); }
        QString operator()(double d) const { return FloatText::Double(d); }
        QString operator()(float f) const { return FloatText::Single(f); }
        QString operator()(quint8 n) const { return QString::number(n); }
        QString operator()(qint16 n) const { return QString::number(n); }
        QString operator()(qint32 n) const { return QString::number(n); }
        QString operator()(qint64 n) const { return QString::number(n); }
        QString operator()(const GuidValue& g) const { return GuidText::Format(g); }
        QString operator()(const ExactDecimal& d) const { return d.ToString(); }
    };
    return std::visit(Shown{}, value);
}

} // namespace Tessary::Rowsmith
