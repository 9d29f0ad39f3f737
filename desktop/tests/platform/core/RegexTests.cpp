#include "platform/core/Regex.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Tessary::Platform::Core;

TEST(Regex, ReplacesWithTemplates)
{
    const struct {
        const char* name;
        QString pattern;
        RegexOptions options;
        QString text;
        QString replacement;
        QString expected;
    } cases[] = {
        {"named group", u"(?<start>://[^/:@]+:)[^@/]+@"_s, {}, u"https://me:pw@host/"_s, u"${start}***@"_s,
         u"https://me:***@host/"_s},
        {"numbered groups and $$", u"(a)(b)"_s, {}, u"xaby"_s, u"$2$1$$${1}$&"_s, u"xba$aaby"_s},
        {"unknown names stand for themselves", u"(a)"_s, {}, u"a"_s, u"${nope}$9$x$"_s, u"${nope}$9$x$"_s},
        {"$10 with one group is group 1 then 0", u"(a)"_s, {}, u"a"_s, u"$10"_s, u"a0"_s},
        {"unmatched group is empty", u"(a)|(b)"_s, {}, u"b"_s, u"[$1]"_s, u"[]"_s},
        {"every match, left to right", u"o"_s, {}, u"foo boo"_s, u"0"_s, u"f00 b00"_s},
        {"empty matches between characters", u"x*"_s, {}, u"abc"_s, u"-"_s, u"-a-b-c-"_s},
        {"empty match beside a surrogate pair", u"x*"_s, {}, u"😀"_s, u"-"_s, u"-😀-"_s},
        {"ignore case", u"bearer"_s, {.IgnoreCase = true}, u"BeArEr x"_s, u"Bearer"_s, u"Bearer x"_s},
        {"ignore case beyond ASCII", u"é"_s, {.IgnoreCase = true}, u"É"_s, u"e"_s, u"e"_s},
        {"dot stops at line feed", u"a.*"_s, {}, u"ab\ncd"_s, u"X"_s, u"X\ncd"_s},
        {"single line dot takes line feeds", u"a.*"_s, {.SingleLine = true}, u"ab\ncd"_s, u"X"_s, u"X"_s},
        {"multi line anchors", u"^c"_s, {.MultiLine = true}, u"ab\ncd"_s, u"X"_s, u"ab\nXd"_s},
        {"no multi line", u"^c"_s, {}, u"ab\ncd"_s, u"X"_s, u"ab\ncd"_s},
        {"\\w is Unicode", u"\\w+"_s, {}, u"naïve Ωmega_1"_s, u"w"_s, u"w w"_s},
        {"\\s is Unicode", u"a\\sb"_s, {}, u"a\u00a0b"_s, u"X"_s, u"X"_s},
        {"\\b is Unicode", u"\\bé"_s, {}, u"xé é"_s, u"E"_s, u"xé E"_s},
        {"no match gives the text", u"zzz"_s, {}, u"abc"_s, u"X"_s, u"abc"_s},
        {"lone surrogate in the text", u"b"_s, {}, u"a"_s + QChar(0xD800) + u"b"_s, u"X"_s, u"a"_s + QChar(0xD800) + u"X"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Regex(c.pattern, c.options).Replace(c.text, c.replacement), c.expected) << c.name;
}

TEST(Regex, MatchesExposeGroupsAndPositions)
{
    const Regex regex(u"(?<key>\\w+)=(?<value>\\d+)?"_s);
    const QList<RegexMatch> all = regex.Matches(u"a=1 bb= c=33"_s);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[1].Index(), 4);
    EXPECT_EQ(all[1].Length(), 3);
    EXPECT_EQ(all[1].Group(u"key"_s), u"bb"_s);
    EXPECT_FALSE(all[1].Matched(2));
    EXPECT_EQ(all[2].Group(u"value"_s), u"33"_s);
    EXPECT_EQ(all[2].Group(u"missing"_s), QString());
    EXPECT_EQ(regex.Match(u"x a=1"_s, 2)->Value(), u"a=1"_s);
    EXPECT_FALSE(regex.Match(u"x a=1"_s, 3).has_value());
    EXPECT_TRUE(regex.IsMatch(u"k=1"_s));
    EXPECT_FALSE(regex.IsMatch(u"=1"_s));
}

TEST(Regex, LimitBreachIsReportedNotTakenAsNoMatch)
{
    // Catastrophic backtracking: nested repeats over a text that almost matches.
    const QString text = QString(40, u'a') + u'!';
    const Regex bounded(u"^(a+)+$"_s, {.MatchLimit = 100000});
    EXPECT_THROW(bounded.IsMatch(text), RegexMatchException);
    EXPECT_THROW(bounded.Replace(text, u"x"_s), RegexMatchException);
    EXPECT_THROW(bounded.Matches(text), RegexMatchException);
    // The possessive form decides the same texts at once.
    const Regex possessive(u"^(a++)+$"_s, {.MatchLimit = 100000});
    EXPECT_FALSE(possessive.IsMatch(text));
    EXPECT_TRUE(possessive.IsMatch(QString(40, u'a')));
}

TEST(Regex, InvalidPatternNamesThePosition)
{
    try {
        Regex(u"ab(c"_s);
        ADD_FAILURE() << "compiled";
    } catch (const ArgumentException& e) {
        EXPECT_TRUE(e.Message().contains(u"position 4"_s)) << e.what();
        EXPECT_EQ(e.ParamName(), u"pattern"_s);
    }
}

TEST(Regex, EscapedTextMatchesOnlyItself)
{
    const QString text = u"a.b*c?[d](e){f}^$|+#\\ \t\n"_s;
    EXPECT_EQ(Regex::Escape(u"dbo.*"_s), u"dbo\\.\\*"_s);
    EXPECT_EQ(Regex::Escape(u"a b\\c"_s), u"a\\ b\\\\c"_s);
    const Regex exact(u"^"_s + Regex::Escape(text) + u"$"_s);
    EXPECT_TRUE(exact.IsMatch(text));
    EXPECT_FALSE(exact.IsMatch(u"aXb*c?[d](e){f}^$|+#\\ \t\n"_s));
}
