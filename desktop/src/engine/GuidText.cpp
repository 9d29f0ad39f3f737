#include "engine/GuidText.h"

namespace Tessary::Rowsmith::GuidText {

namespace {

// Text position order of the layout's bytes: the first three fields are little-endian.
constexpr int TextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

QString Format(const GuidValue& guid)
{
    static const char Digits[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += u'-';
        const quint8 b = guid.Bytes[TextOrder[i]];
        text += QLatin1Char(Digits[b >> 4]);
        text += QLatin1Char(Digits[b & 15]);
    }
    return text;
}

std::optional<GuidValue> Parse(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    GuidValue guid;
    int at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (text[at++] != u'-')
                return std::nullopt;
        }
        const int high = HexDigit(text[at++]);
        const int low = HexDigit(text[at++]);
        if (high < 0 || low < 0)
            return std::nullopt;
        guid.Bytes[TextOrder[i]] = static_cast<quint8>(high * 16 + low);
    }
    return guid;
}

} // namespace Tessary::Rowsmith::GuidText
