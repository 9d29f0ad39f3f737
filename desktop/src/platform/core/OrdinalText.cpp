#include "platform/core/OrdinalText.h"

#include <QChar>

namespace Tessary::Platform::Core::OrdinalText {

char16_t UpperUnit(char16_t unit) noexcept
{
    if (unit < 0x80)
        return (unit >= u'a' && unit <= u'z') ? char16_t(unit - 0x20) : unit;
    // A lone surrogate has no case; QChar maps it to itself.
    const char32_t upper = QChar::toUpper(char32_t(unit));
    return upper <= 0xFFFF ? char16_t(upper) : unit;
}

int Compare(QStringView a, QStringView b) noexcept
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareIgnoreCase(QStringView a, QStringView b) noexcept
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = UpperUnit(a[i].unicode()), y = UpperUnit(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsIgnoreCase(QStringView a, QStringView b) noexcept
{
    return a.size() == b.size() && CompareIgnoreCase(a, b) == 0;
}

bool StartsWithIgnoreCase(QStringView text, QStringView prefix) noexcept
{
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.first(prefix.size()), prefix);
}

std::size_t HashIgnoreCase(QStringView text) noexcept
{
    // FNV-1a over the upper-cased units: equal-ignoring-case texts hash alike.
    std::size_t hash = 1469598103934665603ull;
    for (QChar c : text) {
        hash ^= UpperUnit(c.unicode());
        hash *= 1099511628211ull;
    }
    return hash;
}

QString ToUpper(QStringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        result[i] = QChar(UpperUnit(text[i].unicode()));
    return result;
}

} // namespace Tessary::Platform::Core::OrdinalText
