#pragma once

#include <QString>
#include <QtGlobal>

namespace Tessary::Rowsmith {

// SQL Server's decimal: up to 38 significant digits with a scale of 0 to 38 that the value keeps
// (1.5 and 1.50 are numerically equal but show differently).
class ExactDecimal {
public:
    using Magnitude = unsigned __int128;

    ExactDecimal() = default;
    // Magnitude must stay below 10^38 and scale at most 38 (ArgumentException otherwise).
    ExactDecimal(bool negative, int scale, Magnitude magnitude);
    // The digits of unscaled with the point scale places from the right: (1250, 2) is 12.50.
    static ExactDecimal FromInt64(qint64 unscaled, int scale = 0);
    // Parses "-12.50" style text (digits, optional sign and point); ArgumentException when it is not one.
    static ExactDecimal Parse(QStringView text);

    bool IsNegative() const noexcept { return m_negative; }
    int Scale() const noexcept { return m_scale; }
    Magnitude Value() const noexcept { return m_magnitude; }

    // Numeric order, the scale does not count: negative, zero or positive.
    static int Compare(const ExactDecimal& a, const ExactDecimal& b) noexcept;

    // "-" for negatives, the integer digits (at least "0"), then "." and exactly Scale() digits.
    QString ToString() const;
    // ToString's text after what `out` holds.
    void AppendTo(QString& out) const;

    // The same sign, digits and scale (not numeric equality: see Compare).
    friend bool operator==(const ExactDecimal&, const ExactDecimal&) = default;

private:
    Magnitude m_magnitude = 0;
    bool m_negative = false;
    quint8 m_scale = 0;
};

} // namespace Tessary::Rowsmith
