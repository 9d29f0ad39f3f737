#include "engine/RawKeyHarness.h"

#include <gtest/gtest.h>

// nvarchar, nchar and date keys are read straight from the rows' bytes too. Texts order by their
// UTF-16 code units with the shorter one padded with spaces, whatever the collation, so trailing
// spaces, characters below a space, case, accents and surrogates must pair, order and refuse rows
// exactly as keys built as values do, through the real client over TLS.
using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
using namespace Tessary::Tests::Tds;

namespace {

using namespace RawKeyHarness;

std::vector<Case> Cases()
{
    const auto name = [](const char* n) { return TdsColumn::NVarChar(S(n), 40).Nullable(); };
    const auto day = [](const char* n) { return TdsColumn::Date(S(n)).Nullable(); };
    const auto note = TdsColumn::NVarChar(S("Note"), 10).Nullable();
    const std::vector<std::pair<const char*, const char*>> textDate = {{"Name", "nvarchar(40)"}, {"Day", "date"}, {"Note", "nvarchar(10)"}};
    const std::vector<TdsColumn> textDateColumns = {name("Name"), day("Day"), note};
    // Columns so narrow that every row's largest size fits in what is left of the packet: the
    // client then keeps each row's wire bytes, and rows the same on both sides pair by them.
    const std::vector<std::pair<const char*, const char*>> narrow = {{"Name", "nvarchar(2)"}, {"Day", "date"}, {"Note", "nvarchar(1)"}};
    const std::vector<TdsColumn> narrowColumns = {TdsColumn::NVarChar(S("Name"), 2).Nullable(), day("Day"),
                                                  TdsColumn::NVarChar(S("Note"), 1).Nullable()};
    const std::vector<std::pair<const char*, const char*>> narrowText = {{"Name", "nvarchar(2)"}, {"Note", "nvarchar(1)"}};
    const std::vector<TdsColumn> narrowTextColumns = {TdsColumn::NVarChar(S("Name"), 2).Nullable(),
                                                      TdsColumn::NVarChar(S("Note"), 1).Nullable()};
    const char16_t smile[] = {u'a', 0xD83D, 0xDE00, 0};
    const char16_t fullA[] = {u'a', 0xFF21, 0};
    return {
        {"PaddedOrderAndTrailingSpaces", {{"Name", "nvarchar(40)"}, {"Note", "nvarchar(10)"}}, 1, {name("Name"), note},
         {name("Name"), note},
         // A tab sorts before the padding space, so "a\t" comes before "a"; "a" and "a  " are one key.
         {{nullptr, u"n"}, {u"", u"e"}, {u"a\t", u"t"}, {u"a", u"1"}, {u"ab", u"2"}},
         {{u" ", u"e"}, {u"a\t", u"T"}, {u"a  ", u"1"}, {u"ab", u"2"}, {u"b", u"3"}},
         {S("OnlyInSource NULL"), S("Different a\t [Note]"), S("OnlyInTarget b")}},
        // The columns' collation is case-insensitive, yet the key tells 'A' from 'a': code-unit order,
        // 'A' < 'a' < a surrogate pair < a full-width letter, and 'e' < 'é'.
        {"CaseAccentsAndSurrogates", {{"Name", "nvarchar(40)"}, {"Note", "nvarchar(10)"}}, 1, {name("Name"), note},
         {name("Name"), note},
         {{u"A", u"1"}, {u"a", u"2"}, {smile, u"4"}, {fullA, u"5"}, {u"é", u"3"}},
         {{u"a", u"2"}, {smile, u"4"}, {fullA, u"5"}, {u"e", u"3"}, {u"é", u"x"}},
         {S("OnlyInSource A"), S("OnlyInTarget e"), S("Different é [Note]")}},
        {"TextThenDate", textDate, 2, textDateColumns, textDateColumns,
         {{u"k", nullptr, u"n"}, {u"k", "0001-01-01", u"a"}, {u"k", "2024-02-29", u"b"}, {u"k", "9999-12-31", u"c"},
          {u"l", "2024-01-01", u"d"}},
         {{u"k", "0001-01-01", u"a"}, {u"k", "2024-02-29", u"B"}, {u"k", "2024-03-01", u"x"}, {u"k", "9999-12-31", u"c"},
          {u"l", nullptr, u"d"}},
         {S("OnlyInSource k,NULL"), S("Different k,2024-02-29 [Note]"), S("OnlyInTarget k,2024-03-01"), S("OnlyInTarget l,NULL"),
          S("OnlyInSource l,2024-01-01")}},
        {"LongTextsAcrossPackets", {{"Name", "nvarchar(40)"}, {"Note", "nvarchar(10)"}}, 1, {name("Name"), note},
         {name("Name"), note},
         {{u"0123456789012345678901234567890123456780", u"1"}, {u"0123456789012345678901234567890123456781", u"2"}},
         {{u"0123456789012345678901234567890123456780", u"1"}, {u"0123456789012345678901234567890123456781", u"x"}},
         {S("Different 0123456789012345678901234567890123456781 [Note]")}},
        // Prefixes of four code units and more agree; the difference lies past them, or past the shorter text.
        {"SharedPrefixes", {{"Name", "nvarchar(40)"}, {"Note", "nvarchar(10)"}}, 1, {name("Name"), note}, {name("Name"), note},
         {{u"abcdefgh\x01", u"1"}, {u"abcdefgh", u"2"}, {u"abcdefgh  x", u"3"}, {u"abcdefgi", u"4"}, {u"abcdffff", u"5"}},
         {{u"abcdefgh\x01", u"1"}, {u"abcdefgh   ", u"2"}, {u"abcdefgh  y", u"3"}, {u"abcdefgi", u"4"}},
         {S("OnlyInSource abcdefgh  x"), S("OnlyInTarget abcdefgh  y"), S("OnlyInSource abcdffff")}},
        // Differences in the last unit of a word, the last of a step of eight and just past a step.
        {"DifferencesAtStepEnds", {{"Name", "nvarchar(40)"}, {"Note", "nvarchar(10)"}}, 1, {name("Name"), note},
         {name("Name"), note},
         {{u"abcd", u"0"}, {u"abcdefghijklmno", u"1"}, {u"abcdefghijklmnp", u"2"}, {u"abcdefgz\x01", u"4"}, {u"abcdefgz", u"3"},
          {u"abcdz", u"5"}},
         {{u"abcdefghijklmno", u"1"}, {u"abcdefghijklmnq", u"2"}, {u"abcdefgz\x02", u"4"}, {u"abcdefgz", u"3"}, {u"abcdz  ", u"5"},
          {u"abce", u"0"}},
         {S("OnlyInSource abcd"), S("OnlyInSource abcdefghijklmnp"), S("OnlyInTarget abcdefghijklmnq"),
          S("OnlyInSource abcdefgz\x01"), S("OnlyInTarget abcdefgz\x02"), S("OnlyInTarget abce")}},
        // Short texts read where longer ones lay on one side only: equal texts stay equal.
        {"ShortTextsOverLongOnes", {{"Name", "nvarchar(40)"}, {"Note", "nvarchar(10)"}}, 1, {name("Name"), note},
         {name("Name"), note},
         {{u"aaaaaaaaaaaa", u"1"}, {u"b", u"2"}, {u"c", u"3"}, {u"d", u"4"}}, {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}, {u"d", u"4"}},
         {S("OnlyInTarget a"), S("OnlyInSource aaaaaaaaaaaa")}},
        {"NcharAgainstNvarchar", {{"Code", "nchar(5)"}, {"Note", "nvarchar(10)"}}, 1, {TdsColumn::NChar(S("Code"), 5), note},
         {TdsColumn::NVarChar(S("Code"), 5), note},
         {{u"ab   ", u"1"}, {u"b    ", u"2"}}, {{u"ab", u"1"}, {u"b", u"x"}, {u"c", u"3"}},
         {S("Different b     [Note]"), S("OnlyInTarget c")}},
        {"RepeatedPaddedKey", {{"Name", "nvarchar(40)"}, {"Note", "nvarchar(10)"}}, 1, {name("Name"), note}, {name("Name"), note},
         {{u"a", u"1"}, {u"a ", u"2"}}, {{u"a", u"1"}},
         {S("Two rows in the source have the same key, so the key does not identify one row. Choose key columns that do.")}},
        {"DateOutOfOrder", textDate, 2, textDateColumns, textDateColumns,
         {{u"k", "2024-01-02", u"a"}, {u"k", "2024-01-01", u"b"}}, {{u"k", "2024-01-02", u"a"}},
         {S("Rows in the source came back out of key order, so they can not be matched safely.")}},
        // The target's order after matched rows: a repeat or a step back is refused wherever the
        // source stands, and the source's own fault is the one named when both go wrong at once.
        {"TargetRepeatsAfterMatches", narrow, 2, narrowColumns, narrowColumns,
         {{u"k", "2024-01-01", u"a"}, {u"k", "2024-01-02", u"b"}, {u"k", "2024-01-03", u"c"}},
         {{u"k", "2024-01-01", u"a"}, {u"k", "2024-01-02", u"b"}, {u"k", "2024-01-02", u"c"}},
         {S("Two rows in the target have the same key, so the key does not identify one row. Choose key columns that do.")}},
        {"TargetRepeatsPaddedAfterMatch", narrowText, 1, narrowTextColumns, narrowTextColumns,
         {{u"a", u"1"}, {u"b", u"2"}}, {{u"a", u"1"}, {u"a ", u"2"}},
         {S("Two rows in the target have the same key, so the key does not identify one row. Choose key columns that do.")}},
        {"TargetStepsBackAfterSourceEnds", narrow, 2, narrowColumns, narrowColumns,
         {{u"k", "2024-01-01", u"a"}, {u"k", "2024-01-03", u"c"}},
         {{u"k", "2024-01-01", u"a"}, {u"k", "2024-01-03", u"c"}, {u"k", "2024-01-02", u"b"}},
         {S("Rows in the target came back out of key order, so they can not be matched safely.")}},
        // Rows the same on both sides are paired by their bytes, their keys never read: the target's
        // order is still held, and rightly, across a row only it has.
        {"OnlyInTargetBetweenSameRows", narrow, 2, narrowColumns, narrowColumns,
         {{u"k", "2024-01-01", u"a"}, {u"k", "2024-01-03", u"c"}, {u"l", "2024-01-01", u"d"}},
         {{u"k", "2024-01-01", u"a"}, {u"k", "2024-01-02", u"b"}, {u"k", "2024-01-03", u"c"}, {u"l", "2024-01-01", u"d"}},
         {S("OnlyInTarget k,2024-01-02")}},
        {"BothStepBackAtOnce", narrow, 2, narrowColumns, narrowColumns,
         {{u"k", "2024-01-01", u"a"}, {u"k", "2024-01-03", u"c"}, {u"k", "2024-01-02", u"b"}},
         {{u"k", "2024-01-01", u"a"}, {u"k", "2024-01-03", u"c"}, {u"k", "2024-01-02", u"b"}},
         {S("Rows in the source came back out of key order, so they can not be matched safely.")}},
        // Two text columns lie back to back in one key's store: "ab" is followed there by "z", yet it
        // orders before "abc"; the texts grow row by row, so the store moves under a key being read.
        {"TwoTextsBackToBack", {{"First", "nvarchar(40)"}, {"Second", "nvarchar(40)"}, {"Note", "nvarchar(10)"}}, 2,
         {name("First"), name("Second"), note}, {name("First"), name("Second"), note},
         {{u"ab", u"z", u"1"}, {u"abc", u"a", u"2"}, {u"abc", u"abcdefghijklmnopq", u"3"},
          {u"abcdefghijklmnopqrstuvwxyz0123456789ABCD", u"abcdefghijklmnopqrstuvwxyz0123456789ABCD", u"4"}},
         {{u"ab", u"z", u"1"}, {u"abc", u"a", u"x"}, {u"abc", u"abcdefghijklmnopr", u"3"},
          {u"abcdefghijklmnopqrstuvwxyz0123456789ABCD", u"abcdefghijklmnopqrstuvwxyz0123456789ABCD", u"4"}},
         {S("Different abc,a [Note]"), S("OnlyInSource abc,abcdefghijklmnopq"), S("OnlyInTarget abc,abcdefghijklmnopr")}},
    };
}

class RowComparerTextKeyTest : public testing::TestWithParam<Case> {};

TEST_P(RowComparerTextKeyTest, TextAndDateKeysFromRowBytesMergeAsKeysBuiltAsValues)
{
    ExpectRawKeysMergeAsValues(GetParam(), true);
}

// Rows that are the same on both sides build no text or date at all.
TEST(RowComparerTextKeyReads, SameRowsUnderTextAndDateKeysBuildNoValues)
{
    const std::vector<TdsColumn> columns = {TdsColumn::NVarChar(S("Name"), 40), TdsColumn::Date(S("Day")),
                                            TdsColumn::NVarChar(S("Note"), 10).Nullable()};
    Case c{"Same", {{"Name", "nvarchar(40)"}, {"Day", "date"}, {"Note", "nvarchar(10)"}}, 2, columns, columns, {}, {}, {}};
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("customer %1").arg(i / 4, 2, 10, QChar(u'0'));
        const QString day = QStringLiteral("2024-01-%1").arg(1 + i % 4, 2, 10, QChar(u'0'));
        c.source.push_back({name, day, i % 3 ? Value(QStringLiteral("n")) : Value(nullptr)});
    }
    c.target = c.source;
    const Outcome raw = Compare(c, Sight::Everything);
    const Outcome asValues = Compare(c, Sight::NoRawKeys);
    EXPECT_TRUE(raw.rows.isEmpty());
    EXPECT_EQ(raw.counts, S("20 same, 0 different, 0+0 only"));
    EXPECT_EQ(raw.calls.textReads, 0);
    EXPECT_GE(asValues.calls.textReads, 39);
}

INSTANTIATE_TEST_SUITE_P(Keys, RowComparerTextKeyTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
