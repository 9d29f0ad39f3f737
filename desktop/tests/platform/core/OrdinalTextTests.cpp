#include "platform/core/OrdinalText.h"

#include <gtest/gtest.h>

namespace OT = Tessary::Platform::Core::OrdinalText;

TEST(OrdinalText, IgnoreCaseUpperCasesEachUnit)
{
    struct Case { const char16_t* a; const char16_t* b; int sign; };
    const Case cases[] = {
        {u"abc", u"ABC", 0},
        {u"a_b", u"aZb", 1},       // upper-cased 'Z' (0x5A) sorts before '_' (0x5F): lower-case folding would not
        {u"\u00e9t\u00e9", u"\u00c9T\u00c9", 0},
        {u"ab", u"abc", -1},
        {u"\xd800", u"\xd800", 0}, // a lone surrogate has no case and compares as itself
        {u"stra\u00dfe", u"STRASSE", 1}, // no full case mapping: sharp s stays one unit
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        const int got = OT::CompareIgnoreCase(a, b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << a.toStdString() << " vs " << b.toStdString();
        EXPECT_EQ(OT::EqualsIgnoreCase(a, b), c.sign == 0);
        if (c.sign == 0) {
            EXPECT_EQ(OT::HashIgnoreCase(a), OT::HashIgnoreCase(b));
        }
    }
}

TEST(OrdinalText, OrdinalComparesCodeUnits)
{
    EXPECT_LT(OT::Compare(u"B", u"a"), 0);
    EXPECT_GT(OT::Compare(u"\xffff", u"\xd83d\xde00"), 0); // UTF-16 order, not code point order
    EXPECT_EQ(OT::Compare(u"", u""), 0);
    EXPECT_TRUE(OT::StartsWithIgnoreCase(u"Password=x", u"PASSWORD"));
    EXPECT_EQ(OT::ToUpper(u"dbo.\u00e9"), QStringLiteral("DBO.\u00c9"));
}
