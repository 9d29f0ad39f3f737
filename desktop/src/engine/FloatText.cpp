#include "engine/FloatText.h"

#include <charconv>
#include <cmath>

namespace Tessary::Rowsmith::FloatText {

namespace {

// Lays out the shortest digits: plain when the point's position counted from the first
// significant digit is from -3 up to the greater of the digit count and widest.
template <class Number>
QString Layout(Number value, int widest)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const QLatin1StringView text(buffer, result.ptr - buffer);
    const bool negative = text.front() == u'-';
    const qsizetype e = text.indexOf(u'e');
    const int exponent = QStringView(QString(text.sliced(e + 1))).toInt();
    QString digits;
    for (qsizetype i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != u'.')
            digits += text[i];
    const int count = static_cast<int>(digits.size());
    const int point = exponent + 1;
    QString out = negative ? QStringLiteral("-") : QString();
    if (value == 0) {
        out += u'0';
    } else if (point >= -3 && point <= std::max(count, widest)) {
        if (point <= 0)
            out += QStringLiteral("0.") + QString(-point, u'0') + digits;
        else if (point >= count)
            out += digits + QString(point - count, u'0');
        else
            out += digits.left(point) + u'.' + digits.mid(point);
    } else {
        out += digits.left(1);
        if (count > 1)
            out += u'.' + digits.mid(1);
        out += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
        out += QString::number(exponent < 0 ? -exponent : exponent).rightJustified(2, u'0');
    }
    return out;
}

} // namespace

QString Double(double value) { return Layout(value, 17); }

QString Single(float value) { return Layout(value, 9); }

} // namespace Tessary::Rowsmith::FloatText
