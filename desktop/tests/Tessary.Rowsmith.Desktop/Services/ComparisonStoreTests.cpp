#include "Tessary.Rowsmith.Desktop/Services/ComparisonJsonContext.h"
#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"

#include "engine/RowsmithProject.h"
#include "platform/core/Exceptions.h"
#include "engine/QStringPrinting.h"
#include "support/common/TemporaryFolder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Tessary::Rowsmith::Desktop::Services;
using Tessary::Platform::Core::IOException;
using Tessary::Sql::SqlSignIn;
using Tessary::Sql::SqlTarget;
using Tessary::Tests::TemporaryFolder;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

SqlTarget Side(const char* server, const char* database, SqlSignIn signIn = SqlSignIn::Entra,
               std::optional<QString> user = std::nullopt)
{
    return SqlTarget{S(server), S(database), signIn, false, std::move(user)};
}

SavedComparison Pair(const char* server, const char* source, const char* target)
{
    return SavedComparison{Side(server, source), Side(server, target)};
}

QStringList Names(const QList<SavedComparison>& list)
{
    QStringList names;
    for (const SavedComparison& c : list)
        names.append(c.Source.Server + u'/' + c.Name());
    return names;
}

const QByteArray EmptyBytes = "{\r\n  \"comparisons\": [],\r\n  \"sync\": {\r\n    \"backUp\": false,\r\n"
                              "    \"compareAfter\": true,\r\n    \"keepScript\": false,\r\n    \"scriptFolder\": null\r\n  }\r\n}";

} // namespace

TEST(ComparisonJsonContext, WritesEveryMemberInOrderWithNullsAndEmptyContainers)
{
    SavedComparison plain{Side("s1", "A"), SqlTarget{S("s2"), S("B"), SqlSignIn::SqlLogin, true, S("ann")}};
    SavedComparison chosen = plain;
    chosen.Include = {S("dbo.*")};
    chosen.Exclude = {S("log.*"), S("x<y")};
    chosen.Keys.Set(S("dbo.T"), {S("Id"), S("Part")});
    chosen.Where.Set(S("dbo.T"), S("Id > 5"));
    const QByteArray bytes = ComparisonJsonContext::Serialize(
        ComparisonList{{plain, chosen}, SyncDefaults{true, false, true, S("C:\\scripts")}});
    const QByteArray target = "      \"target\": {\r\n        \"server\": \"s2\",\r\n        \"database\": \"B\",\r\n"
                              "        \"signIn\": \"SqlLogin\",\r\n        \"trustServerCertificate\": true,\r\n"
                              "        \"userName\": \"ann\"\r\n      },\r\n";
    const QByteArray expected =
        "{\r\n  \"comparisons\": [\r\n    {\r\n      \"source\": {\r\n        \"server\": \"s1\",\r\n"
        "        \"database\": \"A\",\r\n        \"signIn\": \"Entra\",\r\n        \"trustServerCertificate\": false,\r\n"
        "        \"userName\": null\r\n      },\r\n" +
        target +
        "      \"include\": [],\r\n      \"exclude\": [],\r\n      \"keys\": {},\r\n      \"where\": {}\r\n    },\r\n"
        "    {\r\n      \"source\": {\r\n        \"server\": \"s1\",\r\n        \"database\": \"A\",\r\n"
        "        \"signIn\": \"Entra\",\r\n        \"trustServerCertificate\": false,\r\n        \"userName\": null\r\n"
        "      },\r\n" +
        target +
        "      \"include\": [\r\n        \"dbo.*\"\r\n      ],\r\n      \"exclude\": [\r\n        \"log.*\",\r\n"
        "        \"x\\u003Cy\"\r\n      ],\r\n      \"keys\": {\r\n        \"dbo.T\": [\r\n          \"Id\",\r\n"
        "          \"Part\"\r\n        ]\r\n      },\r\n      \"where\": {\r\n        \"dbo.T\": \"Id \\u003E 5\"\r\n"
        "      }\r\n    }\r\n  ],\r\n  \"sync\": {\r\n    \"backUp\": true,\r\n    \"compareAfter\": false,\r\n"
        "    \"keepScript\": true,\r\n    \"scriptFolder\": \"C:\\\\scripts\"\r\n  }\r\n}";
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(ComparisonJsonContext::Deserialize(bytes), (ComparisonList{{plain, chosen}, SyncDefaults{true, false, true, S("C:\\scripts")}}));
}

TEST(ComparisonJsonContext, ReadTable)
{
    struct Case {
        const char* name;
        QByteArray text;
        // The servers and names read, and the sync defaults; none: damaged.
        std::optional<QStringList> names;
        SyncDefaults sync{};
    };
    const QByteArray one = R"({"source":{"server":"s","database":"A"},"target":{"server":"s","database":"B"}})";
    const auto list = [](const QByteArray& entries, const QByteArray& rest = {}) {
        return "{\"comparisons\":[" + entries + "]" + rest + "}";
    };
    const Case cases[] = {
        {"empty object", "{}", QStringList{}},
        {"null comparisons", R"({"comparisons":null,"sync":null})", QStringList{}},
        {"minimal entry", list(one), QStringList{S("s/A to B")}},
        {"byte-order mark", "\xEF\xBB\xBF" + list(one), QStringList{S("s/A to B")}},
        {"partial sync keeps the other defaults", list(one, R"(,"sync":{"backUp":true})"), QStringList{S("s/A to B")},
         SyncDefaults{true, true, false, std::nullopt}},
        {"sync members null", list(one, R"(,"sync":{"compareAfter":null,"scriptFolder":null})"), QStringList{S("s/A to B")}},
        {"blank database dropped", list(R"({"source":{"server":"s","database":" "},"target":{"server":"s","database":"B"}},)" + one),
         QStringList{S("s/A to B")}},
        {"missing target dropped", list(R"({"source":{"server":"s","database":"A"}},)" + one), QStringList{S("s/A to B")}},
        {"null source dropped", list(R"({"source":null,"target":{"server":"s","database":"B"}})"), QStringList{}},
        {"capitalised members ignored", list(R"({"Source":{"server":"s","database":"A"},"target":{"server":"s","database":"B"}})"),
         QStringList{}},
        {"not JSON", "{", std::nullopt},
        {"an array", "[]", std::nullopt},
        {"comparisons not an array", R"({"comparisons":{}})", std::nullopt},
        {"server a number", list(R"({"source":{"server":1,"database":"A"},"target":{"server":"s","database":"B"}})"), std::nullopt},
        {"wrong type in a dropped entry", list(R"({"source":{"server":"s","database":"A","trustServerCertificate":"yes"}})"),
         std::nullopt},
        {"keys not arrays", list(R"({"source":{"server":"s","database":"A"},"target":{"server":"s","database":"B"},"keys":{"t":"Id"}})"),
         std::nullopt},
        {"sync a string", list(one, R"(,"sync":"on")"), std::nullopt},
        {"unknown sign-in name", list(R"({"source":{"server":"s","database":"A","signIn":"Kerberos"},"target":{"server":"s","database":"B"}})"),
         std::nullopt},
        {"sign-in number out of range", list(R"({"source":{"server":"s","database":"A","signIn":3},"target":{"server":"s","database":"B"}})"),
         std::nullopt},
        {"negative sign-in number", list(R"({"source":{"server":"s","database":"A","signIn":-1},"target":{"server":"s","database":"B"}})"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.names) {
            EXPECT_THROW(ComparisonJsonContext::Deserialize(c.text), Tessary::Platform::Core::JsonException);
            continue;
        }
        const std::optional<ComparisonList> read = ComparisonJsonContext::Deserialize(c.text);
        ASSERT_TRUE(read);
        EXPECT_EQ(Names(read->Comparisons), *c.names);
        EXPECT_EQ(read->Sync.value_or(SyncDefaults()), c.sync);
    }
}

TEST(ComparisonJsonContext, ReadsSignInByNameInAnyCaseOrByNumberAndDefaultsTheRest)
{
    const auto read = ComparisonJsonContext::Deserialize(
        R"({"comparisons":[{"source":{"server":"s","database":"A","signIn":"sqllogin","userName":"ann"},)"
        R"("target":{"server":"s","database":"B","signIn":1,"trustServerCertificate":true},)"
        R"("keys":{"dbo.T":["Id"],"dbo.t":["Other"]},"where":null,"other":5}]})");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Comparisons.size(), 1);
    const SavedComparison& c = read->Comparisons[0];
    EXPECT_EQ(c.Source, (SqlTarget{S("s"), S("A"), SqlSignIn::SqlLogin, false, S("ann")}));
    EXPECT_EQ(c.Target, (SqlTarget{S("s"), S("B"), SqlSignIn::Windows, true, std::nullopt}));
    // Table names are compared exactly: both spellings keep their own keys.
    EXPECT_EQ(c.Keys.Count(), 2);
    EXPECT_TRUE(c.Where.empty());
    EXPECT_FALSE(read->Sync);
    EXPECT_EQ(ComparisonJsonContext::Deserialize("null"), std::nullopt);
}

TEST(ComparisonStore, NoFileGivesAnEmptyListAndCreatesNothingUntilTheFirstSave)
{
    TemporaryFolder folder;
    ComparisonStore store(folder.File(S("sub/rowsmith-desktop.json")));
    EXPECT_TRUE(store.Load().isEmpty());
    EXPECT_TRUE(store.Sync().CompareAfter);
    EXPECT_FALSE(store.Damaged());
    EXPECT_TRUE(folder.Entries().isEmpty());
    store.SaveSyncDefaults(SyncDefaults{});
    EXPECT_EQ(folder.Read(S("sub/rowsmith-desktop.json")), EmptyBytes);
}

TEST(ComparisonStore, SavingReplacesTheSamePairWhateverItsSignInAndSortsStably)
{
    TemporaryFolder folder;
    ComparisonStore store(folder.File(S("rowsmith-desktop.json")));
    store.Save(Pair("b-server", "Sales", "Sales_test"));
    store.Save(Pair("a-server", "Sales", "Sales_test"));
    store.Save(Pair("c", "Sales", "Sales-test"));
    store.Save(Pair("c", "Sales", "SalesZ"));
    // Upper-cased, '_' sorts after the letters (folded to lower case it would sort before them);
    // equal names keep their order.
    EXPECT_EQ(Names(store.Comparisons()),
              QStringList({S("c/Sales to Sales-test"), S("c/Sales to SalesZ"), S("b-server/Sales to Sales_test"),
                           S("a-server/Sales to Sales_test")}));

    SavedComparison again{Side(" B-SERVER ", "SALES", SqlSignIn::SqlLogin, S("ann")), Side("b-server ", "sales_TEST")};
    store.Save(again);
    EXPECT_EQ(store.Comparisons().size(), 4);
    EXPECT_EQ(store.Comparisons()[3], again) << "replaced, and last among equal names";

    ComparisonStore reread(store.Path());
    EXPECT_EQ(reread.Load(), store.Comparisons());
}

TEST(ComparisonStore, ReplaceWritesOnceAndDropsTheOldTheNewAndAThirdOfTheNewPair)
{
    TemporaryFolder folder;
    ComparisonStore store(folder.File(S("rowsmith-desktop.json")));
    store.Save(Pair("s", "A", "B"));
    store.Save(Pair("s", "C", "D"));
    store.Save(Pair("s", "E", "F"));
    store.Replace(Pair("s", "A", "B"), Pair("s", "C", "D"));
    EXPECT_EQ(Names(store.Comparisons()), QStringList({S("s/C to D"), S("s/E to F")}));
    store.Replace(Pair("s", "C", "D"), Pair("S", "c", "d"));
    EXPECT_EQ(Names(store.Comparisons()), QStringList({S("S/c to d"), S("s/E to F")}));
}

TEST(ComparisonStore, AFileWithTwoEntriesForOnePairLoadsBothAndASaveLeavesOne)
{
    TemporaryFolder folder;
    const QByteArray entry = R"({"source":{"server":"s","database":"A"},"target":{"server":"s","database":"B"}})";
    const QString path = folder.Write(S("rowsmith-desktop.json"), "{\"comparisons\":[" + entry + "," + entry + "]}");
    ComparisonStore store(path);
    store.SetComparisons(store.Load());
    EXPECT_EQ(store.Comparisons().size(), 2);
    store.Save(Pair("S", "a", "b"));
    EXPECT_EQ(Names(store.Comparisons()), QStringList({S("S/a to b")}));
}

TEST(ComparisonStore, ADamagedFileIsCopiedAsideAndReplacedByTheNextWrite)
{
    TemporaryFolder folder;
    const QByteArray damaged = R"({"comparisons":[{"source":{"server":"s","database":"A","signIn":"Kerberos"}}]})";
    const QString path = folder.Write(S("rowsmith-desktop.json"), damaged);
    ComparisonStore store(path);
    EXPECT_TRUE(store.Load().isEmpty());
    EXPECT_EQ(store.Damaged(), path + S(".damaged"));
    EXPECT_EQ(folder.Read(S("rowsmith-desktop.json.damaged")), damaged);
    EXPECT_EQ(folder.Read(S("rowsmith-desktop.json")), damaged) << "left in place until the next write";
    store.Save(Pair("s", "A", "B"));
    ComparisonStore reread(path);
    EXPECT_EQ(Names(reread.Load()), QStringList({S("s/A to B")}));
    EXPECT_EQ(folder.Read(S("rowsmith-desktop.json.damaged")), damaged);
}

TEST(ComparisonStore, AFileThatCannotBeReadOrCopiedAsideThrowsAndIsLeftAlone)
{
    TemporaryFolder folder;
    const QString message = S("Tessary could not read %1, so it leaves that file as it is.");
    {
        // A folder where the file should be cannot be read.
        const QString path = folder.File(S("folder/rowsmith-desktop.json"));
        QDir().mkpath(path);
        ComparisonStore store(path);
        try {
            store.Load();
            ADD_FAILURE() << "no failure";
        } catch (const IOException& e) {
            EXPECT_EQ(e.Message(), message.arg(path));
        }
    }
    {
        // A folder where the damaged copy should go: the copy fails, so the file must not be lost.
        const QString path = folder.Write(S("copy/rowsmith-desktop.json"), "{");
        QDir().mkpath(path + S(".damaged"));
        ComparisonStore store(path);
        try {
            store.Load();
            ADD_FAILURE() << "no failure";
        } catch (const IOException& e) {
            EXPECT_EQ(e.Message(), message.arg(path));
        }
        EXPECT_FALSE(store.Damaged());
        EXPECT_EQ(folder.Read(S("copy/rowsmith-desktop.json")), "{");
    }
}

TEST(ComparisonStore, AFailedWriteChangesNeitherTheFileNorTheList)
{
    TemporaryFolder folder;
    const QString path = folder.File(S("rowsmith-desktop.json"));
    ComparisonStore store(path);
    store.Save(Pair("s", "A", "B"));
    // A folder where the file is moved to: every write fails after its temporary file is made.
    QFile::remove(path);
    QDir().mkpath(path);
    EXPECT_THROW(store.Save(Pair("s", "C", "D")), IOException);
    EXPECT_THROW(store.Remove(Pair("s", "A", "B")), IOException);
    EXPECT_EQ(Names(store.Comparisons()), QStringList({S("s/A to B")}));
    SyncDefaults sync;
    sync.BackUp = true;
    EXPECT_THROW(store.SaveSyncDefaults(sync), IOException);
    EXPECT_TRUE(store.Sync().BackUp) << "taken even though the write failed";
    EXPECT_EQ(folder.Entries(), QStringList({S("rowsmith-desktop.json")})) << "no temporary file left";
}

TEST(SavedComparison, FromProjectCopiesEntriesInOrderAndNamesBySides)
{
    Tessary::Rowsmith::RowsmithProject project;
    project.Path = S("/p/x.rowsmith.json");
    project.Source = Side("s", "Src");
    project.Target = Side("t", "Tgt");
    project.Include = {S("a*")};
    project.Keys.Set(S("dbo.Z"), {S("Id")});
    project.Keys.Set(S("dbo.A"), {S("Key")});
    project.Where.Set(S("dbo.Z"), S("Id > 1"));
    const SavedComparison saved = SavedComparison::FromProject(project);
    EXPECT_EQ(saved.Name(), S("Src to Tgt"));
    EXPECT_EQ(saved.Include, project.Include);
    ASSERT_EQ(saved.Keys.Count(), 2);
    EXPECT_EQ(saved.Keys.At(0).first, S("dbo.Z"));
    EXPECT_EQ(saved.Where.At(0).second, S("Id > 1"));
    EXPECT_EQ(saved.MatchOptions().Keys, saved.Keys);
}
