#include "sql-access/NamePatterns.h"

#include <gtest/gtest.h>

using Tessary::Sql::NamePatterns;

TEST(NamePatterns, WildcardCases)
{
    struct Case { const char* name; const char16_t* pattern; const char16_t* text; bool matches; };
    const Case cases[] = {
        {"star matches any run", u"dbo.*", u"dbo.Orders", true},
        {"star matches the empty run", u"dbo.*", u"dbo.", true},
        {"letters ignore case", u"dbo.*", u"DBO.orders", true},
        {"non-ASCII letters ignore case", u"dbo.\u00e9t\u00e9", u"dbo.\u00c9T\u00c9", true},
        {"whole name, schema included", u"Order?", u"dbo.Order1", false},
        {"question mark is one character", u"*.Order?", u"dbo.Order1", true},
        {"question mark is not zero characters", u"dbo.Order?", u"dbo.Order", false},
        {"question mark is not two characters", u"dbo.Order?", u"dbo.Order12", false},
        {"dot is literal", u"dbo.x", u"dboAx", false},
        {"bracket is literal", u"dbo.[x]", u"dbo.[x]", true},
        {"bracket is not a class", u"dbo.[x]", u"dbo.x", false},
        {"backslash is literal", u"a\\*", u"a\\bc", true},
        {"backslash escapes nothing", u"a\\*", u"a*", false},
        {"pattern is trimmed", u"  dbo.Orders \t", u"dbo.Orders", true},
        {"blank pattern matches only the empty name", u"   ", u"", true},
        {"blank pattern matches no name", u"   ", u"dbo.x", false},
        {"star does not cross a line feed", u"dbo.*", u"dbo.a\nb", false},
        {"question mark is not a line feed", u"a?b", u"a\nb", false},
        {"literal line feed matches", u"a\n*", u"a\nbc", true},
        {"several stars", u"*a*b*c*", u"xxaxxbxxcxx", true},
        {"several stars, order matters", u"*a*b*c*", u"xxcxxbxxaxx", false},
        {"trailing text must match", u"*Audit??", u"dbo.AuditLog", false},
        {"trailing text", u"*.Audit??", u"dbo.Audit01", true},
    };
    for (const Case& c : cases) {
        const auto matcher = NamePatterns::Wildcard(QString::fromUtf16(c.pattern));
        EXPECT_EQ(matcher.Matches(QString::fromUtf16(c.text)), c.matches) << c.name;
    }
}

TEST(NamePatterns, KeepsAppliesIncludesThenExcludes)
{
    const auto everything = NamePatterns::Keeps({}, {});
    EXPECT_TRUE(everything(u"dbo.Orders"));
    EXPECT_TRUE(everything(u""));

    const auto keeps = NamePatterns::Keeps({QStringLiteral("dbo.*")}, {QStringLiteral("dbo.Temp*")});
    EXPECT_TRUE(keeps(u"dbo.Orders"));
    EXPECT_TRUE(keeps(u"DBO.orders"));
    EXPECT_FALSE(keeps(u"dbo.TempLoad"));
    EXPECT_FALSE(keeps(u"sales.Orders"));

    const auto excludeOnly = NamePatterns::Keeps({}, {QStringLiteral("*.Audit*")});
    EXPECT_TRUE(excludeOnly(u"sales.Orders"));
    EXPECT_FALSE(excludeOnly(u"sales.AuditTrail"));

    const auto anyInclude = NamePatterns::Keeps({QStringLiteral("sales.*"), QStringLiteral("dbo.Orders")}, {});
    EXPECT_TRUE(anyInclude(u"dbo.Orders"));
    EXPECT_TRUE(anyInclude(u"sales.Customers"));
    EXPECT_FALSE(anyInclude(u"dbo.Customers"));
}

TEST(NamePatterns, LongNamesDoNotBlowUp)
{
    // A pattern that makes a backtracking matcher exponential still answers at once.
    const QString name = QString(200, QLatin1Char('a')) + QLatin1Char('b');
    const auto matcher = NamePatterns::Wildcard(u"*a*a*a*a*a*a*a*a*a*a*a*a*c");
    EXPECT_FALSE(matcher.Matches(name));
}

TEST(NamePatterns, PlainNamesInLongListsMatchAsTheirPatternsWould)
{
    QList<QString> names;
    for (int i = 0; i < 5000; ++i)
        names << QStringLiteral("dbo.Table%1").arg(i);
    names << QStringLiteral("  sales.Padded  ") << QStringLiteral("dbo.Log?");
    const auto keeps = NamePatterns::Keeps(names, {QStringLiteral("DBO.TABLE7")});
    EXPECT_TRUE(keeps(u"dbo.table4999")) << "case ignored";
    EXPECT_FALSE(keeps(u"dbo.Table7")) << "excluded";
    EXPECT_TRUE(keeps(u"sales.Padded")) << "patterns are trimmed";
    EXPECT_FALSE(keeps(u" sales.Padded")) << "names are not";
    EXPECT_TRUE(keeps(u"dbo.Log1")) << "a wildcard among plain names still works";
    EXPECT_FALSE(keeps(u"dbo.Table5000"));
    EXPECT_FALSE(keeps(u"dbo.Table1\n")) << "a whole-name match";
}
