#include "sql-access/Schema/DatabaseSchema.h"
#include "sql-access/Schema/TableScript.h"

#include <gtest/gtest.h>

using namespace Tessary::Sql::Schema;

TEST(TableScript, QuoteDoublesOnlyClosingBrackets)
{
    struct Case { const char16_t* name; const char16_t* quoted; };
    const Case cases[] = {
        {u"Orders", u"[Orders]"},
        {u"a]b", u"[a]]b]"},
        {u"a[b", u"[a[b]"},
        {u"", u"[]"},
        {u"]]", u"[]]]]]"},
        {u"Order Details", u"[Order Details]"},
        {u"x]; DROP TABLE t; --", u"[x]]; DROP TABLE t; --]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableScript::Quote(QString::fromUtf16(c.name)), QString::fromUtf16(c.quoted));
}

TEST(ServerInfo, ProductByEditionThenMajorVersion)
{
    struct Case { qint32 edition; const char* version; const char* product; };
    const Case cases[] = {
        {3, "16.0.4135.4", "SQL Server 2022"},
        {2, "12.0.6024.0", "SQL Server"},
        {5, "12.0.2000.8", "Azure SQL Database"},
        {5, "16.0.1", "Azure SQL Database"},
        {0, "", "SQL Server"},
        {6, "10.0", "Azure Synapse Analytics"},
        {11, "", "Azure Synapse Analytics"},
        {8, "16.0", "Azure SQL Managed Instance"},
        {9, "15.0", "Azure SQL Edge"},
        {4, "17.0.100.1", "SQL Server 2025"},
        {1, "15.0.2000.5", "SQL Server 2019"},
        {3, "14.0.1000.169", "SQL Server 2017"},
        {3, "13.0.5026.0", "SQL Server 2016"},
        {3, "16", "SQL Server 2022"},     // no dot: the whole text is the major version
        {3, "016.0", "SQL Server"},       // compared exactly, not as a number
    };
    for (const Case& c : cases) {
        ServerInfo server;
        server.EngineEdition = c.edition;
        server.ProductVersion = QString::fromLatin1(c.version);
        EXPECT_EQ(server.Product(), QString::fromLatin1(c.product)) << c.edition << " " << c.version;
        EXPECT_EQ(server.IsAzureSqlDatabase(), c.edition == 5);
    }
}

TEST(SchemaModel, TableDerivedMembers)
{
    TableInfo table{.Schema = QStringLiteral("dbo"), .Name = QStringLiteral("Order Details")};
    EXPECT_EQ(table.FullName(), QStringLiteral("dbo.Order Details"));
    EXPECT_FALSE(table.PrimaryKey());

    table.Indexes = {
        IndexInfo{.Name = QStringLiteral("UQ_a"), .Type = QStringLiteral("NONCLUSTERED"), .IsUnique = true},
    };
    EXPECT_FALSE(table.PrimaryKey()) << "a unique index is not a primary key";

    table.Indexes.append(IndexInfo{.Name = QStringLiteral("PK"), .Type = QStringLiteral("CLUSTERED"),
                                   .IsUnique = true, .IsPrimaryKey = true});
    ASSERT_TRUE(table.PrimaryKey());
    EXPECT_EQ(table.PrimaryKey()->Name, QStringLiteral("PK"));
}

TEST(SchemaModel, IndexColumnsAndClustering)
{
    IndexInfo index{.Name = QStringLiteral("IX"), .Type = QStringLiteral("NONCLUSTERED")};
    index.Columns = {{QStringLiteral("b"), false, false}, {QStringLiteral("x"), false, true},
                     {QStringLiteral("a"), true, false}};
    ASSERT_EQ(index.KeyColumns().size(), 2);
    EXPECT_EQ(index.KeyColumns()[0].Name, QStringLiteral("b"));
    EXPECT_EQ(index.KeyColumns()[1].Name, QStringLiteral("a"));
    ASSERT_EQ(index.IncludedColumns().size(), 1);
    EXPECT_EQ(index.IncludedColumns()[0].Name, QStringLiteral("x"));
    EXPECT_FALSE(index.IsClustered());

    IndexInfo allIncluded{.Columns = {{QStringLiteral("x"), false, true}}};
    EXPECT_TRUE(allIncluded.KeyColumns().isEmpty());

    for (const char* type : {"CLUSTERED", "CLUSTERED COLUMNSTORE"})
        EXPECT_TRUE(IndexInfo{.Type = QString::fromLatin1(type)}.IsClustered()) << type;
    for (const char* type : {"NONCLUSTERED", "NONCLUSTERED COLUMNSTORE", "clustered", "HEAP"})
        EXPECT_FALSE(IndexInfo{.Type = QString::fromLatin1(type)}.IsClustered()) << type;
}

TEST(SchemaModel, TableSpaceNeverNegative)
{
    const TableSpace normal{10, 100, 80, 50};
    EXPECT_EQ(normal.IndexKb(), 30);
    EXPECT_EQ(normal.UnusedKb(), 20);
    const TableSpace odd{0, 40, 80, 90};
    EXPECT_EQ(odd.IndexKb(), 0);
    EXPECT_EQ(odd.UnusedKb(), 0);
}

TEST(SchemaModel, ObjectNamesAndFlags)
{
    EXPECT_EQ((TriggerInfo{.Name = QStringLiteral("ddl_audit")}).FullName(), QStringLiteral("ddl_audit"));
    EXPECT_EQ((TriggerInfo{.Schema = QStringLiteral("dbo"), .Name = QStringLiteral("trg")}).FullName(),
              QStringLiteral("dbo.trg"));
    EXPECT_EQ((TriggerInfo{.Schema = QString(), .Name = QStringLiteral("trg")}).FullName(), QStringLiteral(".trg"));

    const DependencyInfo external{.Referencing = QStringLiteral("dbo.p"), .ReferencedDatabase = QStringLiteral("Sales"),
                                  .ReferencedSchema = QStringLiteral("dbo"), .ReferencedName = QStringLiteral("Orders")};
    EXPECT_EQ(external.ReferencedFullName(), QStringLiteral("Sales.dbo.Orders"));
    EXPECT_TRUE(external.IsExternal());
    const DependencyInfo bare{.Referencing = QStringLiteral("dbo.p"), .ReferencedName = QStringLiteral("Orders")};
    EXPECT_EQ(bare.ReferencedFullName(), QStringLiteral("Orders"));
    EXPECT_FALSE(bare.IsExternal());
    const DependencyInfo emptyPart{.ReferencedServer = QString(), .ReferencedName = QStringLiteral("x")};
    EXPECT_EQ(emptyPart.ReferencedFullName(), QStringLiteral(".x")) << "an empty part counts as present";
    EXPECT_TRUE(emptyPart.IsExternal());

    for (const char* type : {"APPLICATION_ROLE", "DATABASE_ROLE"})
        EXPECT_TRUE((PrincipalInfo{.Type = QString::fromLatin1(type)}).IsRole()) << type;
    for (const char* type : {"SQL_USER", "WINDOWS_GROUP", "database_role"})
        EXPECT_FALSE((PrincipalInfo{.Type = QString::fromLatin1(type)}).IsRole()) << type;

    for (const char* kind : {"SQL_STORED_PROCEDURE", "CLR_STORED_PROCEDURE", "EXTENDED_PROCEDURE"})
        EXPECT_TRUE((RoutineInfo{.Kind = QString::fromLatin1(kind)}).IsProcedure()) << kind;
    for (const char* kind : {"SQL_TABLE_VALUED_FUNCTION", "SQL_SCALAR_FUNCTION", "procedure"})
        EXPECT_FALSE((RoutineInfo{.Kind = QString::fromLatin1(kind)}).IsProcedure()) << kind;

    EXPECT_TRUE(ViewInfo{}.IsEncrypted());
    EXPECT_FALSE((ViewInfo{.Definition = QString()}).IsEncrypted());

    const ForeignKeyInfo fk{.ReferencedSchema = QStringLiteral("sales"), .ReferencedTable = QStringLiteral("Orders")};
    EXPECT_EQ(fk.ReferencedFullName(), QStringLiteral("sales.Orders"));
    const EdgeConnection edge{QStringLiteral("g"), QStringLiteral("Person"), QStringLiteral("g"), QStringLiteral("City")};
    EXPECT_EQ(edge.FromFullName(), QStringLiteral("g.Person"));
    EXPECT_EQ(edge.ToFullName(), QStringLiteral("g.City"));
}

TEST(SchemaModel, CopiesCompareEqualUntilAFieldChanges)
{
    TableInfo table{.Schema = QStringLiteral("dbo"), .Name = QStringLiteral("t")};
    table.Columns = {ColumnInfo{.Name = QStringLiteral("id"), .Type = QStringLiteral("int")}};
    table.Space = TableSpace{1, 8, 8, 8};
    DatabaseSchema schema{.Server = QStringLiteral("srv"), .Database = QStringLiteral("db"), .Tables = {table}};

    DatabaseSchema copy = schema;
    EXPECT_EQ(copy, schema);
    copy.Tables[0].Columns[0].Collation = QStringLiteral("Latin1_General_CI_AS");
    EXPECT_NE(copy, schema);
    EXPECT_FALSE(schema.Tables[0].Columns[0].Collation) << "a copy never changes the original";

    copy = schema;
    copy.ServerInfo = ServerInfo{.Name = QStringLiteral("srv")};
    EXPECT_NE(copy, schema);
}

TEST(SchemaModel, TextFormNamesFieldsAndDerivedMembers)
{
    const ServerInfo server{.Name = QStringLiteral("srv"), .ProductVersion = QStringLiteral("16.0.1"),
                            .EngineEdition = 3};
    EXPECT_EQ(server.ToString(),
              QStringLiteral("ServerInfo { Name = srv, ProductVersion = 16.0.1, ProductLevel = , UpdateLevel = , "
                             "Edition = , EngineEdition = 3, Collation = , Settings = List<ServerSetting>(0), "
                             "Product = SQL Server 2022, IsAzureSqlDatabase = False }"));
    const TableInfo table{.Schema = QStringLiteral("dbo"), .Name = QStringLiteral("t"),
                          .Created = SchemaDateTime::FromParts(2024, 2, 29, 13, 5, 9, 1234567)};
    const QString text = table.ToString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("TableInfo { Schema = dbo, Name = t, Kind = Table, Description = , "
                                               "Created = 2024-02-29 13:05:09.1234567, ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Space = , FullName = dbo.t, PrimaryKey =  }"))) << text.toStdString();
}

TEST(SchemaDateTime, TicksRoundTripThroughParts)
{
    EXPECT_EQ(SchemaDateTime::FromParts(1, 1, 1).Ticks, 0);
    EXPECT_EQ(SchemaDateTime::FromParts(1, 1, 2).Ticks, 864'000'000'000LL);
    // 1900-01-01 is SQL Server's datetime zero: 693595 days after 0001-01-01.
    EXPECT_EQ(SchemaDateTime::FromParts(1900, 1, 1).Ticks, 693595LL * 864'000'000'000LL);
    EXPECT_EQ(SchemaDateTime::FromParts(9999, 12, 31, 23, 59, 59, 9999999).ToString(),
              QStringLiteral("9999-12-31 23:59:59.9999999"));
}
