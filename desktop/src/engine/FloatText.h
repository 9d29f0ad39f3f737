#pragma once

#include <QString>

// Floating-point numbers in their shortest text that reads back to the same value, with fixed
// invariant rules: plain notation for moderate exponents, else one digit, "E", sign and at least
// two exponent digits (0.1, -60, 1E-05, 1.5E+20, 1E+17; NaN, Infinity, -Infinity, -0).
namespace Tessary::Rowsmith::FloatText {

QString Double(double value);
QString Single(float value);

} // namespace Tessary::Rowsmith::FloatText
