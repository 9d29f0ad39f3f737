#include "support/tds/ValueText.h"

#include <QRegularExpression>

#include <chrono>
#include <iconv.h>
#include <stdexcept>

namespace Tessary::Tests::Tds::ValueText {

namespace {

[[noreturn]] void Fail(const QString& what, const QString& text)
{
    throw std::invalid_argument((what + QStringLiteral(": \"") + text + QStringLiteral("\"")).toStdString());
}

std::int64_t Pow10(int n)
{
    std::int64_t v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

} // namespace

DateTimeParts ParseDateTime(const QString& text, int scale)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(?:(\d{4})-(\d{2})-(\d{2}))?(?:[ T]?(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,7}))?)?)?(?:\s*([+-])(\d{2}):(\d{2}))?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch() || text.trimmed().isEmpty())
        Fail(QStringLiteral("not a date or time"), text);
    DateTimeParts parts;
    if (m.capturedLength(1) > 0) {
        using namespace std::chrono;
        const year_month_day ymd{year(m.captured(1).toInt()), month(m.captured(2).toUInt()), day(m.captured(3).toUInt())};
        if (!ymd.ok())
            Fail(QStringLiteral("not a calendar date"), text);
        parts.days = (sys_days(ymd) - sys_days(year(1) / January / 1)).count();
        parts.hasDate = true;
    }
    if (m.capturedLength(4) > 0) {
        const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
        if (h > 23 || mi > 59 || s > 59)
            Fail(QStringLiteral("not a time of day"), text);
        const QString fraction = m.captured(7);
        if (fraction.size() > scale)
            Fail(QStringLiteral("more fraction digits than the scale"), text);
        parts.timeUnits = (std::int64_t(h) * 3600 + mi * 60 + s) * Pow10(scale)
            + (fraction.isEmpty() ? 0 : fraction.toLongLong() * Pow10(scale - static_cast<int>(fraction.size())));
        parts.hasTime = true;
    }
    if (m.capturedLength(8) > 0) {
        const int minutes = m.captured(9).toInt() * 60 + m.captured(10).toInt();
        if (minutes > 14 * 60)
            Fail(QStringLiteral("offset out of range"), text);
        parts.offsetMinutes = m.captured(8) == QLatin1String("-") ? -minutes : minutes;
        parts.hasOffset = true;
    }
    return parts;
}

void ParseDecimal(const QString& text, int precision, int scale, bool& negative, unsigned __int128& magnitude)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^([+-]?)(\d*)(?:\.(\d*))?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        Fail(QStringLiteral("not a decimal number"), text);
    QString whole = m.captured(2);
    QString fraction = m.captured(3);
    while (fraction.endsWith(QLatin1Char('0')) && fraction.size() > scale)
        fraction.chop(1);
    if (fraction.size() > scale)
        Fail(QStringLiteral("more fraction digits than the scale"), text);
    fraction = fraction.leftJustified(scale, QLatin1Char('0'));
    QString digits = whole + fraction;
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > precision && digits != QLatin1String("0"))
        Fail(QStringLiteral("more digits than the precision"), text);
    magnitude = 0;
    for (QChar c : digits)
        magnitude = magnitude * 10 + static_cast<unsigned>(c.unicode() - '0');
    negative = m.captured(1) == QLatin1String("-") && magnitude != 0;
}

QByteArray ParseGuid(const QString& text)
{
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('{')) && hex.endsWith(QLatin1Char('}')))
        hex = hex.mid(1, hex.size() - 2);
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(hex).hasMatch())
        Fail(QStringLiteral("not a GUID"), text);
    const QByteArray b = QByteArray::fromHex(hex.remove(QLatin1Char('-')).toLatin1());
    QByteArray wire(16, '\0');
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        wire[i] = b[order[i]];
    return wire;
}

QByteArray Encode(const QString& text, const char* codePage)
{
    const QByteArray utf8 = text.toUtf8();
    if (qstrcmp(codePage, "UTF-8") == 0)
        return utf8;
    iconv_t cd = iconv_open(codePage, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::invalid_argument(std::string("unknown code page ") + codePage);
    QByteArray out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = static_cast<size_t>(utf8.size());
    char* o = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        Fail(QStringLiteral("text not representable in ") + QString::fromLatin1(codePage), text);
    out.truncate(out.size() - static_cast<int>(outLeft));
    return out;
}

} // namespace Tessary::Tests::Tds::ValueText
