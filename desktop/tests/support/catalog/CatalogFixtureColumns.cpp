// The columns of each catalog result set, as the catalog batch's select lists give them.
#include "support/catalog/CatalogFixture.h"

#include "support/tds/Column.h"

namespace CatalogFixture {

using namespace Tessary::Tests::Tds;

namespace {

Column Text(const char* name) { return Column::NVarChar(QString::fromLatin1(name), 128); }
Column OptText(const char* name) { return Column::NVarChar(QString::fromLatin1(name), 128).Nullable(); }
Column LongText(const char* name) { return Column::NVarChar(QString::fromLatin1(name), Column::Max).Nullable(); }
Column Bit(const char* name) { return Column::Bit(QString::fromLatin1(name)); }
Column OptBit(const char* name) { return Column::Bit(QString::fromLatin1(name)).Nullable(); }
Column Int(const char* name) { return Column::Int(QString::fromLatin1(name)); }
Column OptInt(const char* name) { return Column::Int(QString::fromLatin1(name)).Nullable(); }
Column Small(const char* name) { return Column::SmallInt(QString::fromLatin1(name)); }
Column Tiny(const char* name) { return Column::TinyInt(QString::fromLatin1(name)); }
Column Big(const char* name) { return Column::BigInt(QString::fromLatin1(name)); }
Column OptBig(const char* name) { return Column::BigInt(QString::fromLatin1(name)).Nullable(); }
Column Date(const char* name) { return Column::DateTime(QString::fromLatin1(name)); }

std::vector<Column> Columns(int set)
{
    switch (set) {
    case 0: {
        std::vector<Column> c{Text("name"), Text("collation"), Tiny("level"), Text("recovery"), Date("created"),
                              OptText("edition"), OptText("objective")};
        for (int i = 7; i <= 33; ++i) {
            const bool value = i == 13 || i == 14 || i == 25 || i == 26 || i == 27;
            c.push_back(i == 30 ? OptInt("recovery_time") : value ? OptText("option") : OptBit("option"));
        }
        return c;
    }
    case 1: return {Text("name"), Text("type"), OptText("filegroup"), Big("size"), Big("max"), Big("growth"), Bit("percent")};
    case 2: return {Int("id"), Text("name"), Text("owner")};
    case 3:
        return {Int("id"), Text("schema"), Text("name"), Date("created"), Date("modified"), OptText("space"),
                Bit("memory"), Text("temporal"), OptText("history"), Bit("node"), Bit("edge"), Bit("external"),
                Bit("filetable"), OptText("source"), OptText("location"), OptText("format"), OptText("rschema"),
                OptText("robject")};
    case 4:
        return {Int("id"), Int("column"), Text("name"), Text("type"), Text("tschema"), Bit("user"), Small("length"),
                Tiny("precision"), Tiny("scale"), Bit("nullable"), Bit("identity"), OptText("seed"), OptText("increment"),
                LongText("computed"), Bit("persisted"), OptText("dname"), LongText("default"), OptText("collation"),
                Bit("rowguid"), Bit("sparse"), OptText("mask"), OptText("etype"), OptText("ealg"), OptText("ekey"),
                OptText("base"), OptText("generated")};
    case 5:
        return {Int("id"), Int("index"), Text("name"), Text("type"), Bit("unique"), Bit("pk"), Bit("uq"), Bit("disabled"),
                LongText("filter")};
    case 6: return {Int("id"), Int("index"), Text("name"), Bit("desc"), Bit("included")};
    case 7:
        return {Int("id"), Int("parent"), Text("name"), Text("rschema"), Text("rtable"), Text("delete"), Text("update"),
                Bit("disabled"), Bit("untrusted")};
    case 8: return {Int("id"), Text("column"), Text("referenced")};
    case 9: return {Int("parent"), Text("name"), OptText("column"), Column::NVarChar(QStringLiteral("definition"), Column::Max), Bit("disabled")};
    case 10:
        return {Int("parent"), Int("id"), Text("name"), Text("delete"), Bit("disabled"), Text("fs"), Text("ft"),
                Text("ts"), Text("tt")};
    case 11:
        return {Int("id"), Text("schema"), Text("name"), Text("type"), Date("created"), Date("modified"),
                LongText("definition"), Bit("bound"), Bit("ansi"), Bit("quoted"), OptText("execute")};
    case 12:
        return {Int("id"), Int("column"), Text("name"), Text("type"), Text("tschema"), Bit("user"), Small("length"),
                Tiny("precision"), Tiny("scale"), Bit("nullable"), Bit("identity"), OptText("collation")};
    case 13:
        return {Int("id"), Int("parameter"), Text("name"), Text("type"), Text("tschema"), Bit("user"), Small("length"),
                Tiny("precision"), Tiny("scale"), Bit("output"), Bit("readonly")};
    case 14:
        return {Int("id"), OptText("schema"), Text("name"), OptText("parent"), Bit("instead"), Bit("disabled"),
                Date("created"), Date("modified"), LongText("definition"), LongText("events")};
    case 15:
        return {Int("id"), Text("schema"), Text("name"), Bit("table"), OptText("base"), Small("length"), Tiny("precision"),
                Tiny("scale"), Bit("nullable"), OptInt("object")};
    case 16:
        return {Int("id"), Text("schema"), Text("name"), Text("type"), Text("start"), Text("increment"), Text("min"),
                Text("max"), Bit("cycling"), Bit("cached"), OptInt("size")};
    case 17: return {Int("id"), Text("schema"), Text("name"), Column::NVarChar(QStringLiteral("target"), 1035)};
    case 18:
        return {Int("id"), Text("name"), Text("type"), OptText("schema"), OptText("auth"), Date("created"), OptText("login")};
    case 19: return {Text("role"), Text("member")};
    case 20:
        return {Text("grantee"), Text("permission"), Text("state"), Text("class"), OptText("target"), OptText("column")};
    case 21:
        return {Text("referencing"), OptText("server"), OptText("database"), OptText("schema"), Text("name"), OptText("type")};
    case 22:
        return {Tiny("class"), Int("major"), Int("minor"), Text("name"), Column::NVarChar(QStringLiteral("value"), 4000).Nullable()};
    case 23: return {Int("id"), OptBig("rows"), OptBig("total"), OptBig("used"), OptBig("data")};
    }
    return {};
}

} // namespace

Response CatalogBatch(const CatalogSets& sets, int count, int pauseMs)
{
    Response response;
    if (pauseMs > 0)
        response.Pause(pauseMs);
    for (int set = 0; set < count; ++set)
        response.ResultSet(Columns(set), sets.Rows[set]);
    return response;
}

Response ServerBatch()
{
    return Response()
        .ResultSet({OptText("name"), OptText("version"), OptText("level"), OptText("update"), OptText("edition"),
                    OptInt("engine"), OptText("collation")},
                   {{"TESTSRV", "16.0.4135.4", "RTM", "CU12", "Developer Edition (64-bit)", 3, "Latin1_General_CI_AS"}})
        .ResultSet({Text("name"), Column::NVarChar(QStringLiteral("value"), 100).Nullable()},
                   {{"clr enabled", "0"}, {"max server memory (MB)", "2147483647"}, {"xp_cmdshell", nullptr}});
}

} // namespace CatalogFixture
