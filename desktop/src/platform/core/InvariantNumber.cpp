#include "platform/core/InvariantNumber.h"

namespace Tessary::Platform::Core::InvariantNumber {

QString WithThousands(qint64 value)
{
    // Unsigned magnitude: the smallest qint64 has no positive counterpart.
    quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0)
        out += QLatin1Char('-');
    const qsizetype lead = digits.size() % 3;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (i - lead) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

} // namespace Tessary::Platform::Core::InvariantNumber
