#include "engine/FloatText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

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
    std::string text(buffer, result.ptr);
    const bool negative = text.front() == '-';
    if (negative)
        text.erase(0, 1);
    const auto e = text.find('e');
    const int exponent = std::stoi(text.substr(e + 1));
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    const int count = static_cast<int>(digits.size());
    const int point = exponent + 1;
    std::string out = negative ? "-" : "";
    if (value == 0) {
        out += "0";
    } else if (point >= -3 && point <= std::max(count, widest)) {
        if (point <= 0) {
            out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        } else if (point >= count) {
            out += digits + std::string(static_cast<std::size_t>(point - count), '0');
        } else {
            out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
        }
    } else {
        out += digits.substr(0, 1);
        if (count > 1)
            out += "." + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
        if (magnitude.size() < 2)
            magnitude.insert(0, "0");
        out += magnitude;
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace

QString Double(double value) { return Layout(value, 17); }

QString Single(float value) { return Layout(value, 9); }

} // namespace Tessary::Rowsmith::FloatText
