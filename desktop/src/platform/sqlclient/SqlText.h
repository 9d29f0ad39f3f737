#pragma once

#include <QStringView>

namespace Tessary::Platform::SqlClient {

// Text read from char, varchar and text data keeps each byte that its code page does not define
// (or a lead byte cut off at the end) as the one UTF-16 unit UndecodedByteBase + the byte, a lone
// low surrogate that no decoded character gives. So two values whose bytes differ never read as
// the same text; but such text stands for no characters, and written back it would change.
inline constexpr char16_t UndecodedByteBase = 0xDC00;

// Whether the text holds a byte kept undecoded (any unit U+DC00..U+DCFF standing alone).
inline bool HoldsUndecodedBytes(QStringView text) noexcept
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        if (c <= 0xDBFF && i + 1 < n && text[i + 1].unicode() >= 0xDC00 && text[i + 1].unicode() <= 0xDFFF) {
            ++i; // a surrogate pair is a character
            continue;
        }
        if (c >= UndecodedByteBase && c <= UndecodedByteBase + 0xFF)
            return true;
    }
    return false;
}

} // namespace Tessary::Platform::SqlClient
