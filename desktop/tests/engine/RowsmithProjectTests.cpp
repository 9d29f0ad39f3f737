/*
 * Feeds project JSON to the parser and writer and checks both directions: text to settings, and
 * settings to text and files. Parsing is tested in memory with a made-up path, which matters only
 * because failures begin with it. The writing tests start from options and filters built by hand,
 * compare the text with a literal, or save to a temporary folder and load the result again. The
 * two failure types are kept apart: RowsmithProjectException for content that can not be used,
 * IOException for a file that is absent or can not be written.
 */
#include "engine/NameLookup.h"
#include "engine/RowsmithProject.h"
#include "engine/RowsmithProjectException.h"
#include "platform/core/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/common/FileSizeLimit.h"
#include "support/common/TemporaryFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "engine/QStringPrinting.h"

#include <gtest/gtest.h>

using namespace Tessary::Rowsmith;
using Tessary::Platform::Core::IOException;
using Tessary::Sql::SqlSignIn;
using Tessary::Sql::SqlTarget;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// Irregular on purpose, so that one parse covers many tolerances: both comment styles, trailing
// commas, property names in mixed case, padded values, blank and null list entries, a repeated key
// column and a "password" property. The byte order mark test reads it too, and expects srv2 as the
// target's server.
const char* const Valid = R"({
  // the live database
  "Source": { "server": " srv ", "DATABASE": "Shop", "signIn": " SQL ", "user": " ann ", "password": "never" },
  /* the copy */
  "target": { "server": "srv2", "database": "Shop", "trustServerCertificate": true, },
  "include": ["dbo.*", " ", null, " sales.? "],
  "keys": { " dbo.Order ": [" Id ", "", "Line", "Id"] },
  "where": { "dbo.Order": "  Created >= '2024-01-01'  " },
})";

TEST(RowsmithProjectTest, ReadsCommentsTrailingCommasAndNamesInAnyCase)
{
    const RowsmithProject project = RowsmithProject::Parse(S(Valid), S("/p/a.rowsmith.json"));
    EXPECT_EQ(project.Path, S("/p/a.rowsmith.json"));
    // Padding is trimmed before the value is used, so " srv " gives srv and " SQL " is still
    // recognised as the SQL sign-in, whatever its case. The "password" property neither stops the
    // parse nor shows up among the compared values.
    EXPECT_EQ(project.Source, (SqlTarget{S("srv"), S("Shop"), SqlSignIn::SqlLogin, false, S("ann")}));
    // Shows the defaults: with no "signIn" the target gets Entra, and with no "user" it holds no
    // value rather than an empty string.
    EXPECT_EQ(project.Target, (SqlTarget{S("srv2"), S("Shop"), SqlSignIn::Entra, true, std::nullopt}));
    // Four entries go in and two come out: the blank and the null are dropped without an error,
    // and " sales.? " loses its padding.
    EXPECT_EQ(project.Include, QStringList({S("dbo.*"), S("sales.?")}));
    EXPECT_TRUE(project.Exclude.isEmpty());
    ASSERT_EQ(project.Keys.size(), 1u);
    EXPECT_EQ(project.Keys.At(0).first, S("dbo.Order"));
    // Column lists are trimmed and lose blanks but keep order and repeats: " Id ", "", "Line",
    // "Id" becomes Id, Line, Id. A repeated column is not a parse failure, unlike a repeated
    // table.
    EXPECT_EQ(project.Keys.At(0).second, QStringList({S("Id"), S("Line"), S("Id")}));
    EXPECT_EQ(project.Where.Value(S("dbo.Order")), S("Created >= '2024-01-01'"));
    // Table names are looked up ignoring case, as the pairing and the compare match them.
    ASSERT_TRUE(NameLookup::FindValue(project.Where, S("DBO.ORDER")));
    EXPECT_EQ(*NameLookup::FindValue(project.Where, S("DBO.ORDER")), S("Created >= '2024-01-01'"));
    ASSERT_TRUE(NameLookup::FindValue(project.Keys, S("DBO.order")));
    // The options and filters handed out must equal the parsed members, since the saving tests
    // feed these same two values back into ToJson.
    EXPECT_EQ(project.MatchOptions().Include, project.Include);
    ASSERT_EQ(project.MatchOptions().Keys.size(), 1u);
    EXPECT_EQ(project.MatchOptions().Keys.At(0), project.Keys.At(0));
    ASSERT_EQ(project.Filters().size(), 1u);
    EXPECT_EQ(project.Filters().At(0), project.Where.At(0));
}

TEST(RowsmithProjectTest, TablesWhoseNamesDifferOnlyInCaseKeepTheirOwnKeysAndFilters)
{
    // dbo.Orders and dbo.ORDERS are two tables of a case-sensitive database.
    const char* const json = R"({"source": {"server": "s", "database": "a"}, "target": {"server": "s", "database": "b"},
        "keys": {"dbo.ORDERS": ["Id"], "dbo.Orders": ["Code"]},
        "where": {"dbo.ORDERS": "Id > 1", "dbo.Orders": "Id > 2"}})";
    const RowsmithProject project = RowsmithProject::Parse(S(json), S("/p/c.rowsmith.json"));
    // An exact spelling has to win over a match that ignores case. dbo.ORDERS stands first in the
    // JSON, so a lookup that stopped at the first match ignoring case would return Id here instead
    // of Code.
    EXPECT_EQ(*NameLookup::FindValue(project.Keys, S("dbo.Orders")), QStringList({S("Code")}));
    EXPECT_EQ(*NameLookup::FindValue(project.Keys, S("dbo.ORDERS")), QStringList({S("Id")}));
    EXPECT_EQ(*NameLookup::FindValue(project.Where, S("dbo.Orders")), S("Id > 2"));
    EXPECT_EQ(*NameLookup::FindValue(project.Where, S("DBO.orders")), S("Id > 1")); // no exact spelling: the first
    // What reads back saves back: both stay, sorted ignoring case.
    const QString text = RowsmithProject::ToJson(project.Source, project.Target, project.MatchOptions(), project.Filters());
    EXPECT_EQ(RowsmithProject::Parse(text, S("/p/c.rowsmith.json")).Filters(), project.Filters());
}

struct ProblemCase {
    const char* name;
    const char* json;
    const char* message; // after the path
};

TEST(RowsmithProjectTest, EveryProblemNamesTheFileAndWhereKnownTheLineAndColumn)
{
    // A valid source and target, so that a case built on them gets past those checks and fails for
    // its keys or filters. The rest passed to the lambda starts with its own comma.
    const char* const db = R"("source": {"server": "s", "database": "a"}, "target": {"server": "s", "database": "b"})";
    const auto with = [&](const char* rest) { return std::string("{") + db + rest + "}"; };
    // These strings are named locals because the table below keeps their c_str() pointers; built
    // inside the table as temporaries, they would be gone before the loop reads them. The second
    // name equals the first only after trimming, which shows that duplicates are looked for among
    // trimmed names.
    const std::string keysTwice = with(R"(, "keys": {"dbo.A": ["x"], " dbo.A ": ["y"]})");
    const std::string keysBlank = with(R"(, "keys": {"dbo.A": ["", " ", null]})");
    const std::string keysNoName = with(R"(, "keys": {" ": ["x"]})");
    const std::string whereBlank = with(R"(, "where": {"dbo.A": "  "})");
    const std::string whereNull = with(R"(, "where": {"dbo.A": null})");
    const std::string whereBad = with(R"(, "where": {"dbo.A": "Id = 1; DROP TABLE x"})");
    // Both names have the same case and differ by one trailing space. Names that differ in case
    // would not do here, as they count as two tables.
    const std::string whereTwice = with(R"(, "where": {"dbo.a": "1 = 1", "dbo.a ": "2 = 2"})");
    const std::string whereNoName = with(R"(, "where": {"": "1 = 1"})");
    // Positions count from 1 and give where reading stopped, which can be just past the bad value:
    // in the number sign-in case the 5 is in column 24 and the message says 25. The quoted start
    // of a non-JSON file is cut at forty characters. With neither database given, the source is
    // the one reported. The same database is recognised ignoring case, even under different
    // sign-ins, and is named in the source's spelling.
    const ProblemCase cases[] = {
        {"blank", "  \r\n\t ", " line 1, column 1: the file is empty. A project file is JSON that starts with {."},
        {"a word", "hello there, this line is longer than forty characters\nsecond", " line 1, column 1: a project file is JSON that starts with {, but this one starts with \"hello there, this line is longer than fo\"."},
        {"array", "[1, 2]", " line 1, column 2: not valid project JSON at $."},
        {"number sign-in", "{\n  \"source\": {\"signIn\": 5}\n}", " line 2, column 25: not valid project JSON at $.source.signIn."},
        {"syntax", "{\n  \"source\": {,}\n}", " line 2, column 14: not valid project JSON at $.source."},
        {"null document", "null", ": give the \"source\": the database to copy rows from, with its \"server\" and \"database\"."},
        {"no source", "{}", ": give the \"source\": the database to copy rows from, with its \"server\" and \"database\"."},
        {"source without database", R"({"source": {"server": "s", "database": " "}})", ": the source needs a \"server\" and a \"database\"."},
        {"odd sign-in", R"({"source": {"server": "s", "database": "d", "signIn": "kerberos"}})", ": signIn for the source must be entra, windows or sql."},
        {"sql without user", R"({"source": {"server": "s", "database": "d", "signIn": "sql"}})", ": the source signs in with sql, so it needs a \"user\". The password is never kept in a project file."},
        {"no target", R"({"source": {"server": "s", "database": "d"}})", ": give the \"target\": the database to change to match the source, with its \"server\" and \"database\"."},
        {"target without server", R"({"source": {"server": "s", "database": "d"}, "target": {"database": "e"}})", ": the target needs a \"server\" and a \"database\"."},
        {"target odd sign-in", R"({"source": {"server": "s", "database": "d"}, "target": {"server": "s", "database": "e", "signIn": ""}})", ": signIn for the target must be entra, windows or sql."},
        {"target sql without user", R"({"source": {"server": "s", "database": "d"}, "target": {"server": "s", "database": "e", "signIn": "Sql", "user": " "}})", ": the target signs in with sql, so it needs a \"user\". The password is never kept in a project file."},
        {"same database", R"({"source": {"server": "S", "database": "D"}, "target": {"server": "s", "database": "d", "signIn": "windows"}})", ": the source and target are both D on S. Use two different databases."},
        {"keys no name", keysNoName.c_str(), ": every table under \"keys\" needs its two-part name, such as dbo.Customer."},
        {"keys twice", keysTwice.c_str(), ": dbo.A is under \"keys\" twice."},
        {"keys blank", keysBlank.c_str(), ": list at least one column for dbo.A under \"keys\", or leave it out."},
        {"where no name", whereNoName.c_str(), ": every table under \"where\" needs its two-part name, such as dbo.Customer."},
        {"where twice", whereTwice.c_str(), ": dbo.a is under \"where\" twice."},
        {"where blank", whereBlank.c_str(), ": give a SQL condition for dbo.A under \"where\", or leave it out."},
        {"where null", whereNull.c_str(), ": give a SQL condition for dbo.A under \"where\", or leave it out."},
        {"where refused", whereBad.c_str(), ": the condition for dbo.A under \"where\" can not be used: it holds a ;, which would end the condition and start another statement."},
    };
    for (const auto& c : cases) {
        try {
            RowsmithProject::Parse(S(c.json), S("/p/x.rowsmith.json"));
            // Does not end the test, so the remaining cases still run and a failing run lists each
            // broken one by name.
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const RowsmithProjectException& e) {
            EXPECT_EQ(e.Message(), S("/p/x.rowsmith.json") + S(c.message)) << c.name;
        }
    }
}

TEST(RowsmithProjectTest, KeepsProblemLineAndColumnApart)
{
    try {
        RowsmithProject::Parse(S("{\n\"source\": 1}"), S("f"));
        FAIL();
    } catch (const RowsmithProjectException& e) {
        // The problem text comes without path or position, which a caller can read separately. The
        // value 1 stands in column 11 of the second line, so column 12 is the place just after it.
        // The JSON failure beneath stays reachable through Inner().
        EXPECT_EQ(e.Problem(), S("not valid project JSON at $.source."));
        EXPECT_EQ(e.Line(), 2);
        EXPECT_EQ(e.Column(), 12);
        EXPECT_TRUE(e.Inner());
    }
}

TEST(RowsmithProjectTest, WritesExactlyTheseBytes)
{
    MatchOptions options;
    options.Include = {S("dbo.*")};
    options.Keys.Set(S("dbo.b"), {S("Id"), S("Line")});
    // Set after dbo.b but expected before it in the text, so the order of insertion does not
    // decide the order of tables. The columns within a key do keep theirs, Id before Line.
    options.Keys.Set(S("DBO.A"), {S("Code")});
    RowFilters where;
    where.Set(S("dbo.Zeta"), S("Name <> N'Jos\u00e9 <&>' AND \"Q\" = 1"));
    // Several values are here to be left out of the text: a false trustServerCertificate, the
    // empty exclude list, and the user given with a Windows sign-in.
    const QString text = RowsmithProject::ToJson(SqlTarget{S("srv"), S("Caf\u00e9"), SqlSignIn::SqlLogin, false, S("ann")},
                                                 SqlTarget{S("srv"), S("Copy"), SqlSignIn::Windows, true, S("ignored")}, options, where);
    // Compared character by character, so indentation, property order and the CRLF endings are all
    // fixed, including the one after the last brace. In the filter only the double quotes are
    // escaped; é, <, >, & and the apostrophes stay readable.
    const QString expected = S("{\r\n"
                               "  \"source\": {\r\n"
                               "    \"server\": \"srv\",\r\n"
                               "    \"database\": \"Caf\u00e9\",\r\n"
                               "    \"signIn\": \"sql\",\r\n"
                               "    \"user\": \"ann\"\r\n"
                               "  },\r\n"
                               "  \"target\": {\r\n"
                               "    \"server\": \"srv\",\r\n"
                               "    \"database\": \"Copy\",\r\n"
                               "    \"signIn\": \"windows\",\r\n"
                               "    \"trustServerCertificate\": true\r\n"
                               "  },\r\n"
                               "  \"include\": [\r\n"
                               "    \"dbo.*\"\r\n"
                               "  ],\r\n"
                               "  \"keys\": {\r\n"
                               "    \"DBO.A\": [\r\n"
                               "      \"Code\"\r\n"
                               "    ],\r\n"
                               "    \"dbo.b\": [\r\n"
                               "      \"Id\",\r\n"
                               "      \"Line\"\r\n"
                               "    ]\r\n"
                               "  },\r\n"
                               "  \"where\": {\r\n"
                               "    \"dbo.Zeta\": \"Name <> N'Jos\u00e9 <&>' AND \\\"Q\\\" = 1\"\r\n"
                               "  }\r\n"
                               "}\r\n");
    EXPECT_EQ(text, expected);
}

TEST(RowsmithProjectTest, SavesLoadsAndRefusesWhatWouldNotReadBack)
{
    QTemporaryDir dir;
    // The folder sub is never created, so the path works only if "sub/.." is resolved before the
    // file is opened. The returned path must be the resolved one, and the load below uses it.
    const QString path = dir.filePath(S("sub/../a.rowsmith.json"));
    MatchOptions options;
    options.Exclude = {S("*.Audit")};
    options.Keys.Set(S("dbo.T"), {S("Id")});
    RowFilters where;
    where.Set(S("dbo.T"), S("Id > 1"));
    const SqlTarget source{S("srv"), S("A"), SqlSignIn::Entra, false, std::nullopt};
    const SqlTarget target{S("srv"), S("B"), SqlSignIn::SqlLogin, false, S("bob")};
    const QString full = RowsmithProject::SaveAsync(path, source, target, options, where, {});
    EXPECT_EQ(full, dir.filePath(S("a.rowsmith.json")));

    const RowsmithProject loaded = RowsmithProject::LoadAsync(full, {});
    EXPECT_EQ(loaded.Path, full);
    EXPECT_EQ(loaded.Source, source);
    EXPECT_EQ(loaded.Target, target);
    EXPECT_EQ(loaded.Exclude, options.Exclude);
    EXPECT_EQ(loaded.MatchOptions().Keys, options.Keys);
    EXPECT_EQ(loaded.Filters(), where);
    QFile written(full);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Files are written without a byte order mark, although loading accepts one.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("}\r\n"));

    // An empty key list or a blank filter would not read back: nothing is written.
    const QString refused = dir.filePath(S("refused.rowsmith.json"));
    MatchOptions emptyKey;
    emptyKey.Keys.Set(S("dbo.T"), {});
    EXPECT_THROW(RowsmithProject::SaveAsync(refused, source, target, emptyKey, {}, {}), RowsmithProjectException);
    RowFilters blank;
    blank.Set(S("dbo.T"), S(" "));
    EXPECT_THROW(RowsmithProject::SaveAsync(refused, source, target, {}, blank, {}), RowsmithProjectException);
    EXPECT_FALSE(QFile::exists(refused));
}

TEST(RowsmithProjectTest, ASaveThatFailsLeavesTheEarlierProjectWholeAndALinkedProjectKeepsItsLink)
{
    Tessary::Tests::TemporaryFolder folder;
    const QString path = folder.File(S("shop.rowsmith.json"));
    const SqlTarget source{S("srv"), S("A"), SqlSignIn::Entra, false, std::nullopt};
    const SqlTarget target{S("srv"), S("B"), SqlSignIn::Windows, false, std::nullopt};
    RowsmithProject::SaveAsync(path, source, target, {}, {}, {});
    ::chmod(QFile::encodeName(path).constData(), 0640);
    const QByteArray earlier = folder.Read(S("shop.rowsmith.json"));

    // A disk that fills half way through the new text.
    MatchOptions longer;
    // Fifty entries make the new text longer than the saved one, so a limit set to the old size is
    // reached before the new text is complete.
    for (int i = 0; i < 50; ++i)
        longer.Include.append(S("dbo.Table%1").arg(i));
    {
        // The limit lives only in this block: the save through the link further down writes the
        // same longer text and has to succeed. Where the limit can not be set, the skip leaves the
        // whole test, link checks included.
        Tessary::Tests::FileSizeLimit limit(static_cast<rlim_t>(earlier.size()));
        if (!limit.Active())
            GTEST_SKIP() << "the file-size limit cannot be lowered here";
        EXPECT_THROW(RowsmithProject::SaveAsync(path, source, target, longer, {}, {}), IOException);
    }
    EXPECT_EQ(folder.Read(S("shop.rowsmith.json")), earlier);
    // The failed attempt must not leave a partial or temporary file beside the project.
    EXPECT_EQ(folder.Entries(), QStringList{S("shop.rowsmith.json")});
    EXPECT_EQ(RowsmithProject::LoadAsync(path, {}).Target, target);

    // A save that succeeds keeps the file's permissions; through a link it replaces the file the
    // link leads to.
    const QString link = folder.File(S("link.rowsmith.json"));
    // The link's text is relative, so it resolves from the folder that holds the link;
    // symLinkTarget() gives the absolute path, which is why it can be compared with path below.
    ASSERT_EQ(::symlink("shop.rowsmith.json", QFile::encodeName(link).constData()), 0);
    RowsmithProject::SaveAsync(link, source, target, longer, {}, {});
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), path);
    // Read through the real path, not the link: fifty entries prove that the new text reached the
    // file behind the link.
    EXPECT_EQ(RowsmithProject::LoadAsync(path, {}).Include.size(), 50);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits from st_mode. The 0640 was set by hand after the first
    // save, so a replacement file left with common default permissions such as 0644 would fail
    // here.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(folder.Entries(), (QStringList{S("link.rowsmith.json"), S("shop.rowsmith.json")}));
}

TEST(RowsmithProjectTest, LoadFindsTheFileAndDropsAByteOrderMark)
{
    QTemporaryDir dir;
    try {
        RowsmithProject::LoadAsync(dir.filePath(S("none.rowsmith.json")), {});
        FAIL();
    } catch (const IOException& e) {
        // An absent file is an IOException with its own wording, not a project problem, because
        // there is no content to find fault with.
        EXPECT_EQ(e.Message(), S("Project file not found: ") + dir.filePath(S("none.rowsmith.json")));
    }
    const QString path = dir.filePath(S("bom.rowsmith.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\xEF\xBB\xBF") + Valid);
    // QFile buffers what it writes, so it is closed before the load opens the same path; otherwise
    // the load could see an empty or partial file.
    file.close();
    EXPECT_EQ(RowsmithProject::LoadAsync(path, {}).Target.Server, S("srv2"));
}

TEST(RowsmithProjectTest, WithSuffix)
{
    EXPECT_EQ(RowsmithProject::WithSuffix(S("a.ROWSMITH.json")), S("a.ROWSMITH.json"));
    // Three outcomes: a name that already has the full suffix in any case comes back unchanged, a
    // plain .json ending is replaced, and any other name has the suffix added after its own
    // extension, so a.txt keeps its .txt.
    EXPECT_EQ(RowsmithProject::WithSuffix(S("a.JSON")), S("a.rowsmith.json"));
    EXPECT_EQ(RowsmithProject::WithSuffix(S("a.txt")), S("a.txt.rowsmith.json"));
    EXPECT_EQ(RowsmithProject::WithSuffix(S("dir/a")), S("dir/a.rowsmith.json"));
}

} // namespace
