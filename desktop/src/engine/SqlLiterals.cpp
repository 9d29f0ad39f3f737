#include "engine/SqlLiterals.h"

#include "engine/DataValueAs.h"
#include "engine/DataTypes.h"
#include "engine/DateTicks.h"
#include "engine/FloatText.h"
#include "engine/GuidText.h"
#include "engine/RowsmithException.h"

#include <iterator>

namespace Tessary::Rowsmith {

namespace {

template <class T>
const T& As(const DataValue& value, ValueKind kind)
{
    return DataValueAs<T>(value, kind);
}

bool IsControl(char16_t c) noexcept { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Script tools and the script writer take these as line breaks too; written as codes, a value
// holding one can never put a line of its own into a script.
bool IsLineSeparator(char16_t c) noexcept { return c == 0x2028 || c == 0x2029; }

// Positions holding a surrogate without its partner; any UTF-8 step would turn them into U+FFFD.
bool IsLoneSurrogate(QStringView text, qsizetype i) noexcept
{
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

bool NeedsPieces(QStringView text) noexcept
{
    if (text.size() > 4000)
        return true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (IsControl(c) || IsLineSeparator(c) || IsLoneSurrogate(text, i) || (c == u'$' && i + 1 < text.size() && text[i + 1] == u'('))
            return true;
    }
    return false;
}

QString IsoDate(const DateTicks::Parts& p) { return DateTicks::Date(p); }

QString IsoDateTime(const DateTicks::Parts& p, int fractionDigits)
{
    QString text = DateTicks::Date(p) + u'T' + DateTicks::Clock(p);
    if (fractionDigits > 0)
        text += u'.' + DateTicks::FractionDigits(p.Fraction, fractionDigits);
    return text;
}

QString TimeOfDay(qint64 ticks)
{
    // Whole days are not written: a time column holds a time of day.
    qint64 rest = ticks % TicksPerDay;
    if (rest < 0)
        rest += TicksPerDay;
    return IsoDateTime(DateTicks::Split(rest), 7).mid(11);
}

QString OffsetDateTime(const DateTimeOffsetValue& value)
{
    return IsoDateTime(DateTicks::Split(value.LocalTicks()), 7) + DateTicks::Offset(value.OffsetMinutes);
}

QString Cast(const QString& inner, const QString& type) { return QStringLiteral("CAST(") + inner + QStringLiteral(" AS ") + type + u')'; }

QString Quoted(const QString& inner) { return u'\'' + inner + u'\''; }

} // namespace

QString SqlLiterals::Format(const DataValue& value, ValueKind kind, const QString& type)
{
    if (IsNull(value))
        return QStringLiteral("NULL");
    switch (kind) {
    case ValueKind::Integer: return QString::number(As<qint64>(value, kind));
    case ValueKind::Decimal: return As<ExactDecimal>(value, kind).ToString();
    case ValueKind::Float: return Float(As<double>(value, kind));
    case ValueKind::Bit: return As<bool>(value, kind) ? QStringLiteral("1") : QStringLiteral("0");
    case ValueKind::Text: {
        const QString& text = As<QString>(value, kind);
        return Text(text, DataTypes::IsIn(DataTypes::UnicodeTypes, type) || !Ascii(text));
    }
    case ValueKind::Binary: return Bytes(As<QByteArray>(value, kind));
    case ValueKind::Date:
        return Cast(Quoted(IsoDate(DateTicks::Split(As<DateTimeValue>(value, kind).Ticks))), QStringLiteral("date"));
    case ValueKind::DateTime: return DateTimeLiteral(As<DateTimeValue>(value, kind), type);
    case ValueKind::Time: return Cast(Quoted(TimeOfDay(As<TimeValue>(value, kind).Ticks)), QStringLiteral("time(7)"));
    case ValueKind::DateTimeOffset:
        return Cast(Quoted(OffsetDateTime(As<DateTimeOffsetValue>(value, kind))), QStringLiteral("datetimeoffset(7)"));
    case ValueKind::Guid: return Quoted(GuidText::Format(As<GuidValue>(value, kind)));
    case ValueKind::Xml: return Text(As<QString>(value, kind), true);
    case ValueKind::Variant: break;
    case ValueKind::Clr: return Cast(Bytes(As<QByteArray>(value, kind)), DataTypes::Name(type));
    }
    return Variant(value);
}

bool SqlLiterals::UnicodeType(const QString& type)
{
    return DataTypes::IsIn(DataTypes::UnicodeTypes, type);
}

void SqlLiterals::Append(QString& out, const DataValue& value, ValueKind kind, const QString& type)
{
    Append(out, value, kind, type, kind == ValueKind::Text && UnicodeType(type));
}

void SqlLiterals::Append(QString& out, const DataValue& value, ValueKind kind, const QString& type, bool unicodeType)
{
    if (IsNull(value)) {
        out += u"NULL";
        return;
    }
    switch (kind) {
    case ValueKind::Integer: {
        // The digits backwards into a small buffer, as QString::number writes them.
        qint64 n = As<qint64>(value, kind);
        char16_t digits[24];
        char16_t* p = std::end(digits);
        const bool negative = n < 0;
        auto magnitude = negative ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n);
        do {
            *--p = static_cast<char16_t>(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            *--p = u'-';
        out.append(QStringView(p, std::end(digits) - p));
        return;
    }
    case ValueKind::Text: {
        const QString& text = As<QString>(value, kind);
        if (NeedsPieces(text))
            break;
        if (unicodeType || !Ascii(text))
            out += u'N';
        out += u'\'';
        for (qsizetype from = 0;;) {
            const qsizetype quote = text.indexOf(u'\'', from);
            if (quote < 0) {
                out.append(QStringView(text).sliced(from));
                break;
            }
            out.append(QStringView(text).sliced(from, quote + 1 - from));
            out += u'\'';
            from = quote + 1;
        }
        out += u'\'';
        return;
    }
    case ValueKind::Decimal: As<ExactDecimal>(value, kind).AppendTo(out); return;
    default: break;
    }
    out += Format(value, kind, type);
}

QString SqlLiterals::DateTimeLiteral(const DateTimeValue& value, const QString& type)
{
    const DateTicks::Parts p = DateTicks::Split(value.Ticks);
    const QString name = DataTypes::Name(type);
    if (name == u"datetime")
        return Cast(Quoted(IsoDateTime(p, 3)), QStringLiteral("datetime"));
    if (name == u"smalldatetime")
        return Cast(Quoted(IsoDateTime(p, 0)), QStringLiteral("smalldatetime"));
    return Cast(Quoted(IsoDateTime(p, 7)), QStringLiteral("datetime2(7)"));
}

QString SqlLiterals::Float(double number)
{
    QString text = FloatText::Double(number);
    if (!text.contains(u'E') && !text.contains(u'e'))
        text += QStringLiteral("E0");
    return text;
}

QString SqlLiterals::Bytes(const QByteArray& bytes)
{
    QString literal = QStringLiteral("0x");
    AppendHex(literal, bytes.constData(), bytes.size());
    return literal;
}

void SqlLiterals::AppendHex(QString& out, const char* bytes, qsizetype count)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    const qsizetype at = out.size();
    out.resize(at + 2 * count);
    char16_t* p = reinterpret_cast<char16_t*>(out.data()) + at;
    for (qsizetype i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        *p++ = Digits[b >> 4];
        *p++ = Digits[b & 0x0F];
    }
}

QString SqlLiterals::Quote(QStringView text, bool unicode)
{
    QString quoted;
    quoted.reserve(text.size() + 3);
    if (unicode)
        quoted += u'N';
    quoted += u'\'';
    for (QChar c : text) {
        quoted += c;
        if (c == u'\'')
            quoted += u'\'';
    }
    quoted += u'\'';
    return quoted;
}

QString SqlLiterals::Text(const QString& text, bool unicode)
{
    if (!NeedsPieces(text))
        return Quote(text, unicode);
    QStringList pieces;
    qsizetype runStart = 0;
    const auto close = [&](qsizetype end) {
        if (end > runStart)
            pieces.append(Quote(QStringView(text).mid(runStart, end - runStart), unicode));
        runStart = end;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'(' && i > runStart && text[i - 1] == u'$') {
            close(i);
        } else if (IsControl(c)) {
            close(i);
            pieces.append((unicode ? QStringLiteral("NCHAR(") : QStringLiteral("CHAR(")) + QString::number(c) + u')');
            runStart = i + 1;
        } else if (IsLineSeparator(c) || IsLoneSurrogate(text, i)) {
            // Only NCHAR can carry these through to the server unchanged.
            close(i);
            pieces.append(QStringLiteral("NCHAR(") + QString::number(c) + u')');
            runStart = i + 1;
        }
    }
    close(text.size());
    QString literal = Cast(pieces.front(), unicode ? QStringLiteral("nvarchar(max)") : QStringLiteral("varchar(max)"));
    for (qsizetype i = 1; i < pieces.size(); ++i)
        literal += QStringLiteral(" + ") + pieces[i];
    return literal;
}

bool SqlLiterals::Ascii(const QString& text) noexcept
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

QString SqlLiterals::Variant(const DataValue& value)
{
    struct Parts {
        QString operator()(quint8 n) const { return Wrap(QString::number(n), QStringLiteral("tinyint")); }
        QString operator()(qint16 n) const { return Wrap(QString::number(n), QStringLiteral("smallint")); }
        QString operator()(qint32 n) const { return Wrap(QString::number(n), QStringLiteral("int")); }
        QString operator()(qint64 n) const { return Wrap(QString::number(n), QStringLiteral("bigint")); }
        QString operator()(const ExactDecimal& d) const
        {
            return Wrap(d.ToString(), QStringLiteral("decimal(38, ") + QString::number(d.Scale()) + u')');
        }
        QString operator()(double d) const { return Wrap(SqlLiterals::Float(d), QStringLiteral("float")); }
        QString operator()(float f) const { return Wrap(SqlLiterals::Float(static_cast<double>(f)), QStringLiteral("real")); }
        QString operator()(bool b) const { return Wrap(b ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("bit")); }
        QString operator()(const QString& s) const
        {
            if (s.size() <= 4000)
                return Wrap(SqlLiterals::Text(s, true), QStringLiteral("nvarchar(4000)"));
            return Wrap(SqlLiterals::Text(s, false), QStringLiteral("varchar(8000)"));
        }
        QString operator()(const QByteArray& b) const { return Wrap(SqlLiterals::Bytes(b), QStringLiteral("varbinary(8000)")); }
        QString operator()(const DateTimeValue& d) const
        {
            return Wrap(Quoted(IsoDateTime(DateTicks::Split(d.Ticks), 7)), QStringLiteral("datetime2(7)"));
        }
        QString operator()(const DateTimeOffsetValue& d) const
        {
            return Wrap(Quoted(OffsetDateTime(d)), QStringLiteral("datetimeoffset(7)"));
        }
        QString operator()(const TimeValue& t) const { return Wrap(Quoted(TimeOfDay(t.Ticks)), QStringLiteral("time(7)")); }
        QString operator()(const GuidValue& g) const { return Wrap(Quoted(GuidText::Format(g)), QStringLiteral("uniqueidentifier")); }
        QString operator()(std::monostate) const
        {
            throw RowsmithException(QStringLiteral("A sql_variant value holds a type that can not be written to a script."));
        }
        static QString Wrap(const QString& v, const QString& t)
        {
            return QStringLiteral("CAST(CAST(") + v + QStringLiteral(" AS ") + t + QStringLiteral(") AS sql_variant)");
        }
    };
    return std::visit(Parts{}, value);
}

} // namespace Tessary::Rowsmith
