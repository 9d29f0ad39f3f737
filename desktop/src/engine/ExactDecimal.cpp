#include "engine/ExactDecimal.h"

#include "platform/core/Exceptions.h"

#include <iterator>
#include <limits>

namespace Tessary::Rowsmith {

namespace {

using Magnitude = ExactDecimal::Magnitude;

Magnitude PowerOfTen(int n) noexcept
{
    Magnitude p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

const Magnitude Limit = PowerOfTen(38);

// Compares |a| * 10^shift with |b|; both magnitudes are below 10^38.
int CompareScaled(Magnitude a, int shift, Magnitude b) noexcept
{
    if (a == 0)
        return b == 0 ? 0 : -1;
    // Scaled beyond 10^38, a is larger than any b.
    const Magnitude factor = PowerOfTen(shift);
    if (a > (Limit - 1) / factor)
        return 1;
    const Magnitude scaled = a * factor;
    return scaled < b ? -1 : (scaled > b ? 1 : 0);
}

} // namespace

ExactDecimal::ExactDecimal(bool negative, int scale, Magnitude magnitude)
{
    if (scale < 0 || scale > 38)
        throw Platform::Core::ArgumentException(QStringLiteral("A decimal's scale is from 0 to 38."), QStringLiteral("scale"));
    if (magnitude >= Limit)
        throw Platform::Core::ArgumentException(QStringLiteral("A decimal holds at most 38 digits."), QStringLiteral("magnitude"));
    m_magnitude = magnitude;
    m_negative = negative && magnitude != 0;
    m_scale = static_cast<quint8>(scale);
}

ExactDecimal ExactDecimal::FromInt64(qint64 unscaled, int scale)
{
    const bool negative = unscaled < 0;
    const Magnitude magnitude = negative ? Magnitude(-(unscaled + 1)) + 1 : Magnitude(unscaled);
    return ExactDecimal(negative, scale, magnitude);
}

ExactDecimal ExactDecimal::Parse(QStringView text)
{
    const auto refuse = [&] {
        return Platform::Core::ArgumentException(
            QStringLiteral("The text ") + text.toString() + QStringLiteral(" is not a decimal number."), QStringLiteral("text"));
    };
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    Magnitude magnitude = 0;
    int digits = 0;
    int scale = -1;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && scale < 0) {
            scale = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            throw refuse();
        if (magnitude != 0 || c != u'0')
            ++digits;
        if (digits > 38)
            throw refuse();
        magnitude = magnitude * 10 + static_cast<unsigned>(c.unicode() - u'0');
        if (scale >= 0)
            ++scale;
    }
    if (text.isEmpty() || scale > 38)
        throw refuse();
    return ExactDecimal(negative, scale < 0 ? 0 : scale, magnitude);
}

int ExactDecimal::Compare(const ExactDecimal& a, const ExactDecimal& b) noexcept
{
    if (a.m_negative != b.m_negative)
        return a.m_negative ? -1 : 1;
    int magnitudeOrder;
    if (a.m_scale <= b.m_scale)
        magnitudeOrder = CompareScaled(a.m_magnitude, b.m_scale - a.m_scale, b.m_magnitude);
    else
        magnitudeOrder = -CompareScaled(b.m_magnitude, a.m_scale - b.m_scale, a.m_magnitude);
    return a.m_negative ? -magnitudeOrder : magnitudeOrder;
}

QString ExactDecimal::ToString() const
{
    QString text;
    AppendTo(text);
    return text;
}

void ExactDecimal::AppendTo(QString& out) const
{
    // The digits backwards; a 64-bit division a digit while the magnitude fits, as most do.
    char16_t digits[42];
    char16_t* const last = std::end(digits);
    char16_t* p = last;
    Magnitude rest = m_magnitude;
    for (; rest > std::numeric_limits<quint64>::max(); rest /= 10)
        *--p = static_cast<char16_t>(u'0' + static_cast<int>(rest % 10));
    for (auto small = static_cast<quint64>(rest);; small /= 10) {
        *--p = static_cast<char16_t>(u'0' + small % 10);
        if (small < 10)
            break;
    }
    // At least one digit before the point.
    while (last - p <= m_scale)
        *--p = u'0';
    const qsizetype count = last - p;
    if (m_negative)
        out += u'-';
    out.append(QStringView(p, count - m_scale));
    if (m_scale != 0) {
        out += u'.';
        out.append(QStringView(last - m_scale, m_scale));
    }
}

} // namespace Tessary::Rowsmith
