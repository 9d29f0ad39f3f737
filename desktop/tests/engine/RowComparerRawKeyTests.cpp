#include "engine/RawKeyHarness.h"
#include "engine/GuidText.h"

#include <gtest/gtest.h>

#include <limits>

// Integer and uniqueidentifier keys are read straight from the rows' bytes. Whatever the key's
// width, sign, order of bytes or NULLs, the merge must pair, order, refuse and show rows exactly
// as it does with keys built as values, through the real client over TLS.
using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
using namespace Tessary::Tests::Tds;
using TdsColumn = Tessary::Tests::Tds::Column;

namespace {

using namespace RawKeyHarness;

std::vector<Case> Cases()
{
    const auto i32 = [](const char* n) { return TdsColumn::Int(S(n)); };
    const auto text = [](const char* n) { return TdsColumn::NVarChar(S(n), 10).Nullable(); };
    constexpr qint64 min64 = std::numeric_limits<qint64>::min(), max64 = std::numeric_limits<qint64>::max();
    // Guids in the server's order: the last six bytes count first, the first four last.
    const char* g1 = "00000009-0000-0000-0000-000000000000";
    const char* g2 = "00000000-0000-0000-0000-000000000001";
    const char* g3 = "00000000-0001-0000-0000-000000000001";
    const char* g4 = "00000000-0000-0000-0100-000000000001";
    return {
        {"SignedIntegers", {{"Id", "int"}, {"Name", "nvarchar(10)"}}, 1, {i32("Id"), text("Name")}, {i32("Id"), text("Name")},
         {{-2147483647 - 1, u"a"}, {-5, u"b"}, {0, u"c"}, {7, u"d"}, {2147483647, u"e"}},
         {{-2147483647 - 1, u"a"}, {-4, u"x"}, {0, u"C"}, {7, u"d"}, {2147483647, u"e"}},
         {S("OnlyInSource -5"), S("OnlyInTarget -4"), S("Different 0 [Name]")}},
        {"UnsignedTinyint", {{"Id", "tinyint"}, {"Name", "nvarchar(10)"}}, 1, {TdsColumn::TinyInt(S("Id")), text("Name")},
         {TdsColumn::TinyInt(S("Id")), text("Name")},
         {{0, u"a"}, {127, u"b"}, {128, u"c"}, {255, u"d"}}, {{1, u"a"}, {127, u"b"}, {200, u"c"}, {255, u"D"}},
         {S("OnlyInSource 0"), S("OnlyInTarget 1"), S("OnlyInSource 128"), S("OnlyInTarget 200"), S("Different 255 [Name]")}},
        {"WideAndNarrow", {{"Id", "bigint"}, {"Name", "nvarchar(10)"}}, 1, {TdsColumn::BigInt(S("Id")), text("Name")},
         {TdsColumn::SmallInt(S("Id")), text("Name")},
         {{min64, u"a"}, {-32768, u"b"}, {-1, u"c"}, {32767, u"d"}, {max64, u"e"}},
         {{-32768, u"b"}, {-1, u"c"}, {0, u"z"}, {32767, u"D"}},
         {S("OnlyInSource -9223372036854775808"), S("OnlyInTarget 0"), S("Different 32767 [Name]"),
          S("OnlyInSource 9223372036854775807")}},
        {"GuidOrder", {{"Id", "uniqueidentifier"}, {"Name", "nvarchar(10)"}}, 1,
         {TdsColumn::UniqueIdentifier(S("Id")), text("Name")}, {TdsColumn::UniqueIdentifier(S("Id")), text("Name")},
         {{g1, u"a"}, {g2, u"b"}, {g4, u"d"}}, {{g1, u"a"}, {g2, u"B"}, {g3, u"c"}, {g4, u"d"}},
         {S("Different 00000000-0000-0000-0000-000000000001 [Name]"), S("OnlyInTarget 00000000-0001-0000-0000-000000000001")}},
        {"TwoColumnsWithNullsFirst", {{"A", "int"}, {"B", "uniqueidentifier"}, {"Name", "nvarchar(10)"}}, 2,
         {i32("A").Nullable(), TdsColumn::UniqueIdentifier(S("B")).Nullable(), text("Name")},
         {i32("A").Nullable(), TdsColumn::UniqueIdentifier(S("B")).Nullable(), text("Name")},
         {{nullptr, nullptr, u"a"}, {nullptr, g2, u"b"}, {1, nullptr, u"c"}, {1, g1, u"d"}, {1, g3, u"e"}},
         {{nullptr, nullptr, u"a"}, {nullptr, g2, u"x"}, {1, g1, u"d"}, {1, g2, u"f"}, {1, g3, u"e"}},
         {S("Different NULL,00000000-0000-0000-0000-000000000001 [Name]"), S("OnlyInSource 1,NULL"),
          S("OnlyInTarget 1,00000000-0000-0000-0000-000000000001")}},
        {"NbcRowsAgainstRows", {{"Id", "int"}, {"Name", "nvarchar(10)"}, {"Note", "nvarchar(10)"}}, 1,
         {i32("Id"), text("Name"), text("Note")}, {i32("Id"), text("Name"), text("Note")},
         {{1, nullptr, u"a"}, {2, u"b", nullptr}, {3, u"c", u"d"}}, {{1, nullptr, u"a"}, {2, nullptr, u"b"}, {3, u"c", u"d"}},
         {S("Different 2 [Name,Note]")}, true},
        {"RepeatedKey", {{"Id", "int"}, {"Name", "nvarchar(10)"}}, 1, {i32("Id"), text("Name")}, {i32("Id"), text("Name")},
         {{1, u"a"}, {2, u"b"}}, {{1, u"a"}, {2, u"b"}, {2, u"c"}},
         {S("Two rows in the target have the same key, so the key does not identify one row. Choose key columns that do.")}},
        {"OutOfOrder", {{"Id", "uniqueidentifier"}, {"Name", "nvarchar(10)"}}, 1,
         {TdsColumn::UniqueIdentifier(S("Id")), text("Name")}, {TdsColumn::UniqueIdentifier(S("Id")), text("Name")},
         {{g2, u"a"}, {g1, u"b"}}, {{g1, u"b"}},
         {S("OnlyInTarget 00000009-0000-0000-0000-000000000000"), S("OnlyInSource 00000000-0000-0000-0000-000000000001"),
          S("Rows in the source came back out of key order, so they can not be matched safely.")}},
    };
}

class RowComparerRawKeyTest : public testing::TestWithParam<Case> {};

TEST_P(RowComparerRawKeyTest, KeysFromRowBytesMergeAsKeysBuiltAsValues)
{
    ExpectRawKeysMergeAsValues(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Keys, RowComparerRawKeyTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Uniqueidentifiers that differ in one byte, one for each of the 16 positions, with a low and a
// high byte there, so that a swap of two bytes anywhere (inside a group too) or a signed byte
// shows: the source holds the low ones and the target the high ones, and the merge must list
// them alternately in the server's order.
std::vector<Case> GuidByteCases()
{
    // Least significant first: bytes 0-3 count last, then 4-5, 6-7, 8-9, and 10-15 first; inside
    // each group the first byte is the most significant.
    constexpr int ascending[16] = {3, 2, 1, 0, 5, 4, 7, 6, 9, 8, 15, 14, 13, 12, 11, 10};
    const auto guid = [](int position, quint8 byte) {
        GuidValue g;
        if (position >= 0)
            g.Bytes[static_cast<std::size_t>(position)] = byte;
        return GuidText::Format(g);
    };
    const auto text = [](const char* n) { return TdsColumn::NVarChar(S(n), 10).Nullable(); };
    Case c{"GuidEachByte", {{"Id", "uniqueidentifier"}, {"Name", "nvarchar(10)"}}, 1,
           {TdsColumn::UniqueIdentifier(S("Id")), text("Name")}, {TdsColumn::UniqueIdentifier(S("Id")), text("Name")},
           {}, {}, {}};
    // The zero value first on both sides, and the same row last, with another name.
    c.source.push_back({guid(-1, 0), u"zero"});
    c.target.push_back({guid(-1, 0), u"zero"});
    for (const int position : ascending) {
        c.source.push_back({guid(position, 0x01), u"low"});
        c.target.push_back({guid(position, 0xFF), u"high"});
        c.expected.append(S("OnlyInSource ") + guid(position, 0x01));
        c.expected.append(S("OnlyInTarget ") + guid(position, 0xFF));
    }
    const QString last = S("00000000-0000-0000-0000-ff0100000000");
    c.source.push_back({last, u"a"});
    c.target.push_back({last, u"b"});
    c.expected.append(S("Different ") + last + S(" [Name]"));
    return {c};
}

INSTANTIATE_TEST_SUITE_P(GuidBytes, RowComparerRawKeyTest, testing::ValuesIn(GuidByteCases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
