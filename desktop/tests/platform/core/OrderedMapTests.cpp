#include "platform/core/OrderedMap.h"
#include "platform/core/OrdinalText.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Tessary::Platform::Core::OrderedMap;
namespace OT = Tessary::Platform::Core::OrdinalText;

namespace {

QStringList KeysOf(const auto& map)
{
    QStringList keys;
    for (const auto& [k, v] : map)
        keys << k;
    return keys;
}

} // namespace

TEST(OrderedMap, KeepsInsertionOrderThroughReplaceAndRemove)
{
    OrderedMap<QString, int> map;
    EXPECT_TRUE(map.Set(u"zeta"_s, 1));
    EXPECT_TRUE(map.Set(u"alpha"_s, 2));
    EXPECT_TRUE(map.Set(u"mid"_s, 3));
    EXPECT_FALSE(map.Set(u"zeta"_s, 10)); // replaced in place, not moved to the end
    EXPECT_EQ(KeysOf(map), (QStringList{u"zeta"_s, u"alpha"_s, u"mid"_s}));
    EXPECT_EQ(map.Value(u"zeta"_s), 10);

    EXPECT_TRUE(map.Remove(u"alpha"_s));
    EXPECT_FALSE(map.Remove(u"alpha"_s));
    // Lookups after a removal still find the entries that moved up.
    EXPECT_EQ(map.Value(u"mid"_s), 3);
    map[u"new"_s] = 4;
    EXPECT_EQ(KeysOf(map), (QStringList{u"zeta"_s, u"mid"_s, u"new"_s}));
    EXPECT_EQ(map.At(2).second, 4);
    EXPECT_EQ(map.Find(u"gone"_s), nullptr);
    EXPECT_EQ(map.Value(u"gone"_s, -1), -1);
}

TEST(OrderedMap, EqualityDependsOnOrder)
{
    const OrderedMap<QString, int> ab{{u"a"_s, 1}, {u"b"_s, 2}};
    const OrderedMap<QString, int> ba{{u"b"_s, 2}, {u"a"_s, 1}};
    EXPECT_EQ(ab, (OrderedMap<QString, int>{{u"a"_s, 1}, {u"b"_s, 2}}));
    EXPECT_NE(ab, ba);
}

TEST(OrderedMap, IgnoreCaseKeysFoldToTheFirstSpelling)
{
    OrderedMap<QString, int, OT::IgnoreCaseHash, OT::IgnoreCaseEqual> map;
    map.Set(u"dbo.Orders"_s, 1);
    EXPECT_FALSE(map.Set(u"DBO.ORDERS"_s, 2));
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.At(0).first, u"dbo.Orders"_s);
    EXPECT_EQ(map.Value(u"dbo.orders"_s), 2);
}
