#include "engine/DataMatch.h"
#include "engine/RowIds.h"
#include "engine/TableMatcher.h"
#include "platform/core/Exceptions.h"

#include "support/engine/SchemaBuilders.h"

#include "engine/QStringPrinting.h"

#include <gtest/gtest.h>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
using Tessary::Platform::Core::ArgumentException;
using Tessary::Sql::Schema::TableInfo;
using Tessary::Sql::Schema::TableKind;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

QStringList SkipTexts(const TableMatch& match)
{
    QStringList texts;
    for (const TableSkip& s : match.Skipped)
        texts.append(s.Name + QStringLiteral(": ") + s.Reason);
    return texts;
}

QStringList PairNames(const QList<TablePair>& pairs)
{
    QStringList names;
    for (const TablePair& p : pairs)
        names.append(p.Name() + QStringLiteral(" -> ") + p.Target.FullName());
    return names;
}

TEST(TableMatcherTest, PairsByNameIgnoringCaseAndReportsTablesOnOneSide)
{
    TableInfo history = Keyed(S("History"));
    history.TemporalType = S("HISTORY_TABLE");
    TableInfo edge = Keyed(S("Links"));
    edge.Kind = TableKind::Edge;
    TableInfo excluded = Keyed(S("Audit"));
    const auto source = Database(S("S"), {Keyed(S("Orders")), Keyed(S("Zeta")), Keyed(S("Alpha")), history, Keyed(S("Links")), excluded});
    const auto target = Database(S("T"), {Keyed(S("ORDERS")), Keyed(S("orders")), Keyed(S("Beta")), Keyed(S("History")), edge, excluded});
    MatchOptions options;
    options.Exclude = {S("dbo.Audit")};

    const TableMatch match = TableMatcher::Match(source, target, options);

    EXPECT_EQ(match.Source, S("S"));
    EXPECT_EQ(PairNames(match.Pairs), QStringList({S("dbo.Orders -> dbo.ORDERS")}));
    EXPECT_EQ(SkipTexts(match), QStringList({
                                    S("dbo.Alpha: Only in the source database."),
                                    S("dbo.Beta: Only in the target database."),
                                    S("dbo.History: The history table of a temporal table, which SQL Server fills."),
                                    S("dbo.Links: A graph table, which is not compared yet."),
                                    S("dbo.Zeta: Only in the source database."),
                                    S("dbo.orders: Only in the target database."),
                                }));
}

TEST(TableMatcherTest, TwoSourceTablesDifferingInCaseBothPairWithTheOneTarget)
{
    const auto match = TableMatcher::Match(Database(S("S"), {Keyed(S("a")), Keyed(S("A"))}), Database(S("T"), {Keyed(S("A"))}), {});
    EXPECT_EQ(PairNames(match.Pairs), QStringList({S("dbo.A -> dbo.A"), S("dbo.a -> dbo.A")}));
    EXPECT_TRUE(match.Skipped.isEmpty());
}

// A case-sensitive database holds dbo.Orders beside dbo.ORDERS and Code beside CODE: the exact
// spelling pairs, and only a name without one falls back to the first match ignoring case.
TEST(TableMatcherTest, NamesThatDifferOnlyInCasePairByTheirExactSpellingFirst)
{
    const auto orders = Table(S("dbo"), S("Orders"), {Column(S("Id"), S("int"), false), Column(S("Code"), S("nvarchar(10)")), Column(S("title"), S("nvarchar(20)"))},
                              {Index(S("PK_Orders"), {S("Id")}, true)});
    const auto targetOrders = Table(S("dbo"), S("Orders"), {Column(S("CODE"), S("nvarchar(10)"), false), Column(S("Code"), S("nvarchar(10)")),
                                                             Column(S("Id"), S("int"), false), Column(S("TITLE"), S("nvarchar(20)"))},
                                    {Index(S("PK_Orders"), {S("Id")}, true)});
    const TableMatch match = TableMatcher::Match(Database(S("S"), {orders}), Database(S("T"), {Keyed(S("ORDERS")), targetOrders}), {});

    EXPECT_EQ(PairNames(match.Pairs), QStringList({S("dbo.Orders -> dbo.Orders")}));
    EXPECT_EQ(SkipTexts(match), QStringList({S("dbo.ORDERS: Only in the target database.")}));
    const TablePair& pair = match.Pairs[0];
    QStringList columns;
    for (const ColumnPair& c : pair.Columns)
        columns.append(c.Source.Name + S("->") + c.Target.Name);
    EXPECT_EQ(columns, QStringList({S("Id->Id"), S("Code->Code"), S("title->TITLE")}));
    ASSERT_EQ(pair.SkippedColumns.size(), 1);
    EXPECT_EQ(pair.SkippedColumns[0].Name + S(": ") + pair.SkippedColumns[0].Reason, S("CODE: Only in the target table."));
    // CODE is not given by the comparison, whatever Code is.
    EXPECT_EQ(pair.Notes, QStringList({S("Rows added to the target need a value for CODE, which the comparison does not give.")}));
}

// The target's primary key is on CODE, which is not compared: it is no key, however like Code it reads.
TEST(TableMatcherTest, AnIndexOnAColumnThatIsNotComparedIsNoKeyEvenWhenANamesakeIs)
{
    const auto source = Table(S("dbo"), S("T"), {Column(S("Code"), S("nvarchar(10)")), Column(S("Id"), S("int"))});
    const auto target = Table(S("dbo"), S("T"), {Column(S("CODE"), S("nvarchar(10)")), Column(S("Code"), S("nvarchar(10)")), Column(S("Id"), S("int"))},
                              {Index(S("PK_T"), {S("CODE")}, true), Index(S("UX_T"), {S("Id")})});
    const auto result = TableMatcher::Pair(source, target, std::nullopt);
    ASSERT_TRUE(result.Pair);
    EXPECT_EQ(result.Pair->KeyFrom, S("the unique index UX_T in the target"));
    ASSERT_EQ(result.Pair->Key.size(), 1);
    EXPECT_EQ(result.Pair->Key[0].Name(), S("Id"));

    // A chosen key name finds its exact column first.
    const auto both = Table(S("dbo"), S("T"), {Column(S("CODE"), S("nvarchar(10)")), Column(S("Code"), S("nvarchar(10)"))});
    const auto chosen = TableMatcher::Pair(both, both, QStringList({S("Code")}));
    ASSERT_TRUE(chosen.Pair);
    EXPECT_EQ(chosen.Pair->Key[0].Source.Name, S("Code"));
    EXPECT_EQ(chosen.Pair->Key[0].Target.Name, S("Code"));
}

TEST(TableMatcherTest, NamesThatCollideAfterJoiningAreLeftOutWithTheClash)
{
    TableInfo dotted = Keyed(S("c"));
    dotted.Schema = S("a.b");
    TableInfo other = Keyed(S("b.c"));
    other.Schema = S("a");
    const auto reason = S("The tables [a.b].[c] and [a].[b.c] share the name a.b.c, so they can not be told apart and none of them is compared.");

    // Across the sides: neither pairing is right.
    auto match = TableMatcher::Match(Database(S("S"), {dotted, Keyed(S("X"))}), Database(S("T"), {other, Keyed(S("X"))}), {});
    EXPECT_EQ(PairNames(match.Pairs), QStringList({S("dbo.X -> dbo.X")}));
    EXPECT_EQ(SkipTexts(match), QStringList({S("a.b.c: ") + reason}));

    // Both on each side: still left out, once per name.
    match = TableMatcher::Match(Database(S("S"), {dotted, other}), Database(S("T"), {other, dotted}), {});
    EXPECT_TRUE(match.Pairs.isEmpty());
    EXPECT_EQ(SkipTexts(match), QStringList({S("a.b.c: ") + reason}));
}

TEST(TableMatcherTest, ColumnsArePairedWithReasonsForTheRest)
{
    auto computed = Column(S("Total"), S("timestamp"));
    computed.Computed = S("([A]+[B])");
    auto version = Column(S("Version"), S("rowversion"));
    auto period = Column(S("ValidFrom"), S("datetime2(7)"));
    period.GeneratedAlways = S("AS_ROW_START");
    auto secret = Column(S("Secret"), S("varbinary(50)"));
    secret.Encryption = Tessary::Sql::Schema::ColumnEncryption{S("CEK"), S("DETERMINISTIC"), S("AEAD")};
    TableInfo source = Table(S("dbo"), S("T"),
                             {Column(S("Id"), S("int")), Column(S("Code"), S("int")), Column(S("Wide"), S("int")),
                              Column(S("Name"), S("varchar(10)")), Column(S("When"), S("datetime")), Column(S("Odd"), S("dbo.Phone")),
                              computed, version, period, secret, Column(S("Gone"), S("int"))},
                             {Index(S("PK"), {S("Id")}, true)});
    source.Columns[5].BaseType.reset();
    TableInfo target = Table(S("dbo"), S("T"),
                             {Column(S("ID"), S("int")), Column(S("Code"), S("varchar(10)")), Column(S("Wide"), S("bigint")),
                              Column(S("Name"), S("nvarchar(10)")), Column(S("When"), S("datetime2(3)")), Column(S("Odd"), S("int")),
                              Column(S("Total"), S("int")), Column(S("Version"), S("int")), Column(S("ValidFrom"), S("datetime2(7)")),
                              Column(S("Secret"), S("varbinary(50)")), Column(S("Extra"), S("int"))});

    const auto result = TableMatcher::Pair(source, target, std::nullopt);
    ASSERT_TRUE(result.Pair);
    QStringList compared;
    for (const ColumnPair& c : result.Pair->Columns)
        compared.append(c.Name() + u' ' + c.Type() + u'/' + c.TargetType());
    EXPECT_EQ(compared, QStringList({S("Id int/int"), S("Wide int/bigint"), S("Name varchar(10)/nvarchar(10)"),
                                     S("When datetime/datetime2(3)")}));
    QStringList skipped;
    for (const ColumnSkip& c : result.Pair->SkippedColumns)
        skipped.append(c.Name + QStringLiteral(": ") + c.Reason);
    EXPECT_EQ(skipped, QStringList({
                           S("Code: It is int in the source and varchar(10) in the target."),
                           S("Odd: Its type, dbo.Phone, is not compared."),
                           S("Total: Computed from other columns."),
                           S("Version: A rowversion, which SQL Server sets on every write."),
                           S("ValidFrom: Generated always (AS_ROW_START), so SQL Server sets it."),
                           S("Secret: Always Encrypted, so its values can not be read here."),
                           S("Gone: Only in the source table."),
                           S("Extra: Only in the target table."),
                       }));
    EXPECT_EQ(result.Pair->KeyFrom, S("the primary key PK"));
}

struct KeyCase {
    const char* name;
    QList<Tessary::Sql::Schema::IndexInfo> sourceIndexes;
    QList<Tessary::Sql::Schema::IndexInfo> targetIndexes;
    std::optional<QStringList> chosen;
    const char* keyFrom; // empty: no pair
    const char* keyOrReason;
};

TEST(TableMatcherTest, KeyChoiceFallsBackThroughTheCandidates)
{
    auto filtered = Index(S("UX_Filtered"), {S("Code")});
    filtered.Filter = S("([Code] IS NOT NULL)");
    auto disabled = Index(S("UX_Disabled"), {S("Code")});
    disabled.IsDisabled = true;
    const KeyCase cases[] = {
        {"primary key", {Index(S("UX"), {S("Code")}), Index(S("PK"), {S("Id")}, true)}, {}, std::nullopt, "the primary key PK", "Id"},
        {"computed primary key skipped to constraint", {Index(S("PK"), {S("Calc")}, true), Index(S("UX"), {S("Code")}), Index(S("UQ"), {S("Code"), S("Id")}, false, true)}, {}, std::nullopt, "the unique constraint UQ", "Code,Id"},
        {"xml column rejected", {Index(S("PK"), {S("Doc")}, true), Index(S("UX"), {S("Code")})}, {}, std::nullopt, "the unique index UX", "Code"},
        {"not unique rejected", {Index(S("IX"), {S("Id")}, false, false, false)}, {Index(S("PK_T"), {S("Id")}, true)}, std::nullopt, "the primary key PK_T in the target", "Id"},
        {"filtered and disabled never", {filtered, disabled}, {}, std::nullopt, "", "It has no primary key or unique index to match rows by. Choose its key columns."},
        {"chosen beats primary key", {Index(S("PK"), {S("Id")}, true)}, {}, QStringList({S("code"), S("ID")}), "the chosen columns", "Code,Id"},
        {"chosen empty", {}, {}, QStringList(), "", "No key columns were chosen for it."},
        {"chosen only in source", {}, {}, QStringList({S("Calc")}), "", "The key column Calc is not compared in both tables."},
        {"chosen xml", {}, {}, QStringList({S("doc")}), "", "The key column Doc is xml, which can not match rows."},
    };
    auto calc = Column(S("Calc"), S("int"));
    calc.Computed = S("([Id]*2)");
    for (const auto& c : cases) {
        const TableInfo source = Table(S("dbo"), S("T"), {Column(S("Id"), S("int")), Column(S("Code"), S("varchar(10)")), Column(S("Doc"), S("xml")), calc}, c.sourceIndexes);
        const TableInfo target = Table(S("dbo"), S("T"), {Column(S("Id"), S("int")), Column(S("Code"), S("varchar(10)")), Column(S("Doc"), S("xml"))}, c.targetIndexes);
        const auto result = TableMatcher::Pair(source, target, c.chosen);
        if (*c.keyFrom == 0) {
            EXPECT_FALSE(result.Pair) << c.name;
            EXPECT_EQ(result.Reason, S(c.keyOrReason)) << c.name;
            continue;
        }
        ASSERT_TRUE(result.Pair) << c.name << ": " << result.Reason.toStdString();
        QStringList key;
        for (const ColumnPair& k : result.Pair->Key)
            key.append(k.Name());
        EXPECT_EQ(result.Pair->KeyFrom, S(c.keyFrom)) << c.name;
        EXPECT_EQ(key.join(u','), S(c.keyOrReason)) << c.name;
    }
}

TEST(TableMatcherTest, ChosenKeysComeFromTheOptionsTheExactSpellingFirst)
{
    const auto loose = Table(S("dbo"), S("Loose"), {Column(S("Code"), S("nchar(4)")), Column(S("Id"), S("int"))});
    const auto source = Database(S("S"), {loose});
    const auto target = Database(S("T"), {loose});
    auto match = TableMatcher::Match(source, target, {});
    EXPECT_EQ(SkipTexts(match), QStringList({S("dbo.Loose: It has no primary key or unique index to match rows by. Choose its key columns.")}));

    MatchOptions options;
    options.Keys.Set(S("DBO.loose"), {S("Id")});
    match = TableMatcher::Match(source, target, options);
    ASSERT_EQ(match.Pairs.size(), 1);
    EXPECT_EQ(match.Pairs[0].KeyFrom, S("the chosen columns"));
    EXPECT_EQ(match.Pairs[0].Key[0].Name(), S("Id"));

    // A later entry spelled exactly as the table wins over an earlier one that only differs in case.
    options.Keys.Set(S("dbo.Loose"), {S("Code")});
    match = TableMatcher::Match(source, target, options);
    ASSERT_EQ(match.Pairs.size(), 1);
    EXPECT_EQ(match.Pairs[0].Key[0].Name(), S("Code"));
}

TEST(TableMatcherTest, NotesForMaskedColumnsAndTargetColumnsThatNeedValues)
{
    auto masked = Column(S("Mail"), S("nvarchar(50)"));
    masked.MaskingFunction = S("email()");
    auto identity = Column(S("Seq"), S("int"), false);
    identity.IsIdentity = true;
    auto defaulted = Column(S("Made"), S("datetime"), false);
    defaulted.Default = S("(getdate())");
    const TableInfo source = Table(S("dbo"), S("T"), {Column(S("Id"), S("int")), masked, Column(S("Phone"), S("varchar(9)"))}, {Index(S("PK"), {S("Id")}, true)});
    const TableInfo target = Table(S("dbo"), S("T"), {Column(S("Id"), S("int")), Column(S("Mail"), S("nvarchar(50)")), Column(S("Phone"), S("varchar(9)")), Column(S("Needed"), S("int"), false), identity, defaulted, Column(S("Ver"), S("timestamp"), false), Column(S("Free"), S("int")), Column(S("Also"), S("bit"), false)});
    const auto result = TableMatcher::Pair(source, target, std::nullopt);
    ASSERT_TRUE(result.Pair);
    EXPECT_EQ(result.Pair->Notes, QStringList({S("Masked: Mail. Without the UNMASK permission these read as masked values, so differences may be hidden."),
                                               S("Rows added to the target need a value for Needed, Also, which the comparison does not give.")}));
    // Every target column compared and nothing masked: no notes.
    EXPECT_TRUE(TableMatcher::Pair(target, target, QStringList({S("Id")})).Pair->Notes.isEmpty());
}

TEST(DataMatchTest, SelectResolvesNamesInOrderOnceEach)
{
    DataMatch match;
    match.Tables = TableMatcher::Match(Database(S("S"), {Keyed(S("A")), Keyed(S("B")), Table(S("dbo"), S("C"), {Column(S("X"), S("int"))})}),
                                       Database(S("T"), {Keyed(S("A")), Keyed(S("B")), Table(S("dbo"), S("C"), {Column(S("X"), S("int"))})}), {});
    EXPECT_EQ(match.Select(std::nullopt).size(), 2);
    EXPECT_EQ(match.Select(QStringList()).size(), 2);
    EXPECT_EQ(PairNames(match.Select(QStringList({S("dbo.b"), S("dbo.A"), S("DBO.B")}))),
              QStringList({S("dbo.B -> dbo.B"), S("dbo.A -> dbo.A")}));
    try {
        match.Select(QStringList({S("dbo.c")}));
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.Message(), S("dbo.C is not compared: It has no primary key or unique index to match rows by. Choose its key columns."));
    }
    // dbo.ORDERS spelled exactly is the skipped table, not the pair of dbo.Orders.
    DataMatch cased;
    cased.Tables = TableMatcher::Match(Database(S("S"), {Keyed(S("Orders")), Table(S("dbo"), S("ORDERS"), {Column(S("X"), S("int"))})}),
                                       Database(S("T"), {Keyed(S("ORDERS")), Keyed(S("Orders"))}), {});
    EXPECT_EQ(PairNames(cased.Select(QStringList({S("dbo.Orders")}))), QStringList({S("dbo.Orders -> dbo.Orders")}));
    EXPECT_EQ(PairNames(cased.Select(QStringList({S("DBO.orders")}))), QStringList({S("dbo.Orders -> dbo.Orders")}));
    try {
        cased.Select(QStringList({S("dbo.ORDERS")}));
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.Message(), S("dbo.ORDERS is not compared: It has no primary key or unique index to match rows by. Choose its key columns."));
    }
    try {
        match.Select(QStringList({S("dbo.Nope")}));
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.Message(), S("There is no table called dbo.Nope to compare."));
    }
}

TEST(RowIdsTest, KeyValuesAsLiteralsOfTheTargetTypes)
{
    const TableInfo table = Table(S("dbo"), S("T"), {Column(S("Id"), S("int")), Column(S("Code"), S("varchar(4)"))},
                                  {Index(S("PK"), {S("Id"), S("Code")}, true)});
    const auto pair = TableMatcher::Pair(table, table, std::nullopt).Pair;
    ASSERT_TRUE(pair);
    const DataRow key{qint64(42), QStringLiteral("A1")};
    EXPECT_EQ(RowIds::Of(*pair, key), S("42, 'A1'"));
    EXPECT_EQ(RowIds::Of(*pair, DataRow{qint64(42), QStringLiteral("A1")}), RowIds::Of(*pair, key));
    EXPECT_THROW(RowIds::Of(*pair, DataRow{qint64(42)}), ArgumentException);
}

} // namespace
