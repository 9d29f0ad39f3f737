#include "SchemaReaderFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/sqlclient/SqlException.h"
#include "sql-access/Schema/CatalogBatches.h"
#include "sql-access/Schema/SchemaReader.h"
#include "sql-access/SqlService.h"
#include "support/tds/TdsTestServer.h"

#include <gtest/gtest.h>

using namespace Tessary::Platform::Core;
using namespace Tessary::Sql;
using namespace Tessary::Sql::Schema;
using namespace Tessary::Tests::Tds;
using Tessary::Platform::SqlClient::SqlException;

TEST_F(SchemaReaderTest, ReadsTheWholeDatabaseIntoTheModel)
{
    ServeCatalog(CatalogFixture::Shop());
    const DatabaseSchema schema = Read();

    EXPECT_EQ(Batches(), (QStringList{CatalogBatches::ServerBatch(), CatalogBatches::CatalogBatch()}))
        << "two commands, the exact batch texts, server batch first";
    EXPECT_EQ(schema.Server, Target().Server);
    EXPECT_EQ(schema.Database, QStringLiteral("Shop"));

    ASSERT_TRUE(schema.ServerInfo);
    EXPECT_EQ(schema.ServerInfo->Name, QStringLiteral("TESTSRV"));
    EXPECT_EQ(schema.ServerInfo->Product(), QStringLiteral("SQL Server 2022"));
    EXPECT_EQ(schema.ServerInfo->UpdateLevel, QStringLiteral("CU12"));
    EXPECT_EQ(schema.ServerInfo->EngineEdition, 3);
    EXPECT_EQ(schema.ServerInfo->Settings,
              (QList<ServerSetting>{{QStringLiteral("clr enabled"), QStringLiteral("0")},
                                    {QStringLiteral("max server memory (MB)"), QStringLiteral("2147483647")},
                                    {QStringLiteral("xp_cmdshell"), QString()}}));

    const DatabaseProperties& p = schema.Properties;
    EXPECT_EQ(p.Collation, QStringLiteral("Latin1_General_CI_AS"));
    EXPECT_EQ(p.CompatibilityLevel, 160);
    EXPECT_EQ(p.RecoveryModel, QStringLiteral("FULL"));
    EXPECT_EQ(p.Created, SchemaDateTime::FromParts(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(p.Edition, QStringLiteral("Standard"));
    EXPECT_FALSE(p.ServiceObjective);
    EXPECT_EQ(p.Description, QStringLiteral("The shop."));
    EXPECT_EQ(p.ExtendedProperties, (QList<ExtendedProperty>{{QStringLiteral("Owner"), QStringLiteral("Team A")}}));
    ASSERT_EQ(p.Options.size(), 26) << "the NULL option is left out";
    EXPECT_EQ(p.Options[0], (DatabaseOption{QStringLiteral("Auto close"), QStringLiteral("OFF")}));
    EXPECT_EQ(p.Options[1], (DatabaseOption{QStringLiteral("Auto shrink"), QStringLiteral("ON")}));
    EXPECT_EQ(p.Options[6], (DatabaseOption{QStringLiteral("Snapshot isolation"), QStringLiteral("OFF")}));
    EXPECT_EQ(p.Options[7], (DatabaseOption{QStringLiteral("Page verify"), QStringLiteral("CHECKSUM")}));
    EXPECT_EQ(p.Options[17], (DatabaseOption{QStringLiteral("User access"), QStringLiteral("MULTI_USER")}));
    EXPECT_EQ(p.Options[22], (DatabaseOption{QStringLiteral("Target recovery time (seconds)"), QStringLiteral("60")}));
    EXPECT_EQ(p.Options[25], (DatabaseOption{QStringLiteral("Service Broker"), QStringLiteral("OFF")}));
    ASSERT_EQ(p.Files.size(), 2);
    EXPECT_EQ(p.Files[0], (DatabaseFile{QStringLiteral("Shop"), QStringLiteral("ROWS"), QStringLiteral("PRIMARY"), 8, std::nullopt, 64, false}));
    EXPECT_EQ(p.Files[1], (DatabaseFile{QStringLiteral("Shop_log"), QStringLiteral("LOG"), std::nullopt, 7, 2097152, 10, true}));

    ASSERT_EQ(schema.Schemas.size(), 2);
    EXPECT_EQ(schema.Schemas[1].Owner, QStringLiteral("ana"));
    EXPECT_EQ(schema.Schemas[1].Description, QStringLiteral("Sales things."));

    ASSERT_EQ(schema.Tables.size(), 7);
    EXPECT_EQ(schema.Tables[0].FullName(), QStringLiteral("dbo.Customers")) << "arrival order";
    EXPECT_EQ(TableNamed(schema, "dbo.Person").Kind, TableKind::Node);
    EXPECT_EQ(TableNamed(schema, "dbo.Likes").Kind, TableKind::Edge);
    EXPECT_EQ(TableNamed(schema, "dbo.Docs").Kind, TableKind::FileTable);
    const TableInfo& remote = TableNamed(schema, "dbo.Remote");
    EXPECT_EQ(remote.Kind, TableKind::External);
    EXPECT_EQ(remote.External, (ExternalTableInfo{QStringLiteral("Lake"), QStringLiteral("/sales/2024"), QStringLiteral("Parquet"),
                                                  QStringLiteral("dbo"), QStringLiteral("RemoteOrders")}));
    EXPECT_FALSE(remote.FileGroup);
    EXPECT_FALSE(TableNamed(schema, "dbo.Person").External);
}

TEST_F(SchemaReaderTest, TablesCarryColumnsKeysAndConstraints)
{
    ServeCatalog(CatalogFixture::Shop());
    const DatabaseSchema schema = Read();
    const TableInfo& customers = TableNamed(schema, "dbo.Customers");
    EXPECT_EQ(customers.Description, QStringLiteral("Who buys."));
    EXPECT_EQ(customers.ExtendedProperties, (QList<ExtendedProperty>{{QStringLiteral("Sensitivity"), QStringLiteral("High")}}));
    EXPECT_EQ(customers.TemporalType, QStringLiteral("SYSTEM_VERSIONED_TEMPORAL_TABLE"));
    EXPECT_EQ(customers.HistoryTable, QStringLiteral("dbo.CustomersHistory"));
    EXPECT_EQ(customers.Modified, SchemaDateTime::FromParts(2024, 5, 6, 7, 8, 9, 100000));
    EXPECT_EQ(customers.FileGroup, QStringLiteral("PRIMARY"));

    QStringList types, bases;
    for (const ColumnInfo& column : customers.Columns) {
        types.append(column.Type);
        bases.append(column.BaseType.value_or(QStringLiteral("<none>")));
    }
    EXPECT_EQ(types, (QStringList{"int", "nvarchar(100)", "dbo.Phone", "decimal(18,2)", "decimal(19,2)", "varbinary(max)",
                                  "varchar(100)", "datetime2(7)", "uniqueidentifier"}));
    EXPECT_EQ(bases, (QStringList{"int", "nvarchar(100)", "nvarchar(20)", "decimal(18,2)", "decimal(19,2)", "varbinary(max)",
                                  "varchar(100)", "datetime2(7)", "uniqueidentifier"}));
    const ColumnInfo& id = customers.Columns[0];
    EXPECT_TRUE(id.IsIdentity);
    EXPECT_EQ(id.IdentitySeed, QStringLiteral("1"));
    EXPECT_EQ(id.IdentityIncrement, QStringLiteral("1"));
    EXPECT_FALSE(id.Nullable);
    EXPECT_FALSE(id.Collation);
    const ColumnInfo& name = customers.Columns[1];
    ASSERT_TRUE(name.Description);
    EXPECT_EQ(*name.Description, QString()) << "a NULL description is empty";
    EXPECT_EQ(name.ExtendedProperties, (QList<ExtendedProperty>{{QStringLiteral("ms_description"), QStringLiteral("other case")}}));
    EXPECT_EQ(customers.Columns[3].DefaultName, QStringLiteral("DF_Customers_Balance"));
    EXPECT_EQ(customers.Columns[3].Default, QStringLiteral("((0))"));
    EXPECT_EQ(customers.Columns[4].Computed, QStringLiteral("([Balance]*(2))"));
    EXPECT_TRUE(customers.Columns[4].IsPersisted);
    EXPECT_EQ(customers.Columns[5].Encryption, (ColumnEncryption{QStringLiteral("CEK_Auto1"), QStringLiteral("DETERMINISTIC"),
                                                                QStringLiteral("AEAD_AES_256_CBC_HMAC_SHA_256")}));
    EXPECT_EQ(customers.Columns[6].MaskingFunction, QStringLiteral("email()"));
    EXPECT_EQ(customers.Columns[7].GeneratedAlways, QStringLiteral("AS_ROW_START"));
    EXPECT_TRUE(customers.Columns[8].IsRowGuid);

    ASSERT_EQ(customers.Indexes.size(), 2);
    ASSERT_TRUE(customers.PrimaryKey());
    EXPECT_EQ(customers.PrimaryKey()->Name, QStringLiteral("PK_Customers"));
    const IndexInfo& byName = customers.Indexes[1];
    EXPECT_EQ(byName.Filter, QStringLiteral("([Name] IS NOT NULL)"));
    EXPECT_EQ(byName.KeyColumns().size(), 1);
    EXPECT_EQ(byName.IncludedColumns().at(0).Name, QStringLiteral("Phone"));
    ASSERT_EQ(customers.CheckConstraints.size(), 1);
    EXPECT_EQ(customers.CheckConstraints[0].Column, QStringLiteral("Balance"));
    EXPECT_EQ(customers.Space, (TableSpace{3, 40, 32, 16}));

    const TableInfo& orders = TableNamed(schema, "sales.Orders");
    ASSERT_EQ(orders.ForeignKeys.size(), 1);
    const ForeignKeyInfo& fk = orders.ForeignKeys[0];
    EXPECT_EQ(fk.Columns, (QList<QString>{QStringLiteral("CustomerId"), QStringLiteral("OrderId")}));
    EXPECT_EQ(fk.ReferencedColumns, (QList<QString>{QStringLiteral("Id"), QStringLiteral("RowId")}));
    EXPECT_EQ(fk.ReferencedFullName(), QStringLiteral("dbo.Customers"));
    EXPECT_EQ(fk.OnDelete, QStringLiteral("CASCADE"));
    EXPECT_TRUE(fk.IsNotTrusted);
    EXPECT_TRUE(orders.Indexes[0].IsClustered()) << "a clustered columnstore is clustered";
    EXPECT_TRUE(orders.Indexes[0].Columns[0].IsDescending);
    EXPECT_TRUE(orders.Indexes[1].IsUniqueConstraint);
    EXPECT_FALSE(orders.CheckConstraints[0].Column) << "a table-level check names no column";
    EXPECT_TRUE(orders.CheckConstraints[0].IsDisabled);
    EXPECT_TRUE(orders.Columns[2].IsSparse);
    EXPECT_EQ(orders.Space, (TableSpace{1000, 320, 304, 0})) << "a NULL sum is 0";

    const TableInfo& likes = TableNamed(schema, "dbo.Likes");
    ASSERT_EQ(likes.Indexes.size(), 1);
    EXPECT_EQ(likes.Indexes[0].Columns[0].Name, QStringLiteral("$from_id"));
    EXPECT_TRUE(likes.Indexes[0].IsDisabled);
    ASSERT_EQ(likes.EdgeConstraints.size(), 1);
    EXPECT_EQ(likes.EdgeConstraints[0].Connections.size(), 2);
    EXPECT_EQ(likes.EdgeConstraints[0].Connections[1].ToFullName(), QStringLiteral("dbo.Docs"));

    const TableInfo& person = TableNamed(schema, "dbo.Person");
    EXPECT_TRUE(person.Columns.isEmpty());
    EXPECT_TRUE(person.Indexes.isEmpty());
    EXPECT_FALSE(person.Space);
}

TEST_F(SchemaReaderTest, ModulesTriggersTypesAndSecurity)
{
    ServeCatalog(CatalogFixture::Shop());
    const DatabaseSchema schema = Read();

    ASSERT_EQ(schema.Views.size(), 1);
    const ViewInfo& view = schema.Views[0];
    EXPECT_EQ(view.FullName(), QStringLiteral("dbo.vCustomers"));
    EXPECT_EQ(view.Description, QStringLiteral("Customers, briefly."));
    ASSERT_EQ(view.Columns.size(), 2);
    EXPECT_EQ(view.Columns[1].Type, QStringLiteral("nvarchar(100)"));
    EXPECT_EQ(view.Columns[1].Description, QStringLiteral("The name."));
    EXPECT_FALSE(view.Columns[1].BaseType);

    ASSERT_EQ(schema.Routines.size(), 3);
    const RoutineInfo& total = schema.Routines[0];
    EXPECT_EQ(total.Definition, QStringLiteral("CREATE FUNCTION dbo.fTotal()")) << "definitions are trimmed";
    EXPECT_EQ(total.ExecuteAs, QStringLiteral("OWNER"));
    EXPECT_TRUE(total.IsSchemaBound);
    EXPECT_EQ(total.ReturnType, QStringLiteral("decimal(18,2)"));
    ASSERT_EQ(total.Parameters.size(), 1);
    EXPECT_EQ(total.Parameters[0].Description, QStringLiteral("Which customer."));
    const RoutineInfo& orders = schema.Routines[1];
    ASSERT_EQ(orders.Columns.size(), 1);
    EXPECT_EQ(orders.Columns[0].Type, QStringLiteral("bigint"));
    const RoutineInfo& load = schema.Routines[2];
    EXPECT_TRUE(load.IsProcedure());
    EXPECT_FALSE(load.Definition) << "an encrypted module has no definition";
    EXPECT_FALSE(load.ReturnType);
    ASSERT_EQ(load.Parameters.size(), 2);
    EXPECT_TRUE(load.Parameters[0].IsOutput);
    EXPECT_EQ(load.Parameters[1].Type, QStringLiteral("dbo.LineList"));
    EXPECT_TRUE(load.Parameters[1].IsReadOnly);

    ASSERT_EQ(schema.Triggers.size(), 2);
    EXPECT_EQ(schema.Triggers[0].FullName(), QStringLiteral("ddl_audit"));
    EXPECT_FALSE(schema.Triggers[0].Schema);
    EXPECT_EQ(schema.Triggers[0].Events, (QList<QString>{QStringLiteral("CREATE_TABLE"), QStringLiteral("DROP_TABLE")}));
    const TriggerInfo& trigger = schema.Triggers[1];
    EXPECT_EQ(trigger.Parent, QStringLiteral("dbo.Customers"));
    EXPECT_TRUE(trigger.IsInsteadOf);
    EXPECT_TRUE(trigger.IsDisabled);
    EXPECT_EQ(trigger.Definition, QStringLiteral("CREATE TRIGGER trg_Customers"));
    EXPECT_EQ(trigger.Description, QStringLiteral("Audit."));

    ASSERT_EQ(schema.UserTypes.size(), 2);
    EXPECT_EQ(schema.UserTypes[0].BaseType, QStringLiteral("nvarchar(20)"));
    EXPECT_EQ(schema.UserTypes[0].Description, QStringLiteral("A phone number."));
    EXPECT_TRUE(schema.UserTypes[0].Columns.isEmpty());
    EXPECT_FALSE(schema.UserTypes[1].BaseType);
    ASSERT_EQ(schema.UserTypes[1].Columns.size(), 2);
    EXPECT_EQ(schema.UserTypes[1].Columns[0].Type, QStringLiteral("nvarchar(20)"));

    ASSERT_EQ(schema.Sequences.size(), 3);
    EXPECT_FALSE(schema.Sequences[0].Cache);
    EXPECT_EQ(schema.Sequences[0].Maximum, QStringLiteral("9223372036854775807"));
    EXPECT_EQ(schema.Sequences[0].Description, QStringLiteral("Order numbers."));
    EXPECT_EQ(schema.Sequences[1].Cache, QStringLiteral("50"));
    EXPECT_TRUE(schema.Sequences[1].IsCycling);
    EXPECT_EQ(schema.Sequences[2].Cache, QStringLiteral("NO CACHE"));
    ASSERT_EQ(schema.Synonyms.size(), 1);
    EXPECT_EQ(schema.Synonyms[0].Target, QStringLiteral("[dbo].[Customers]"));

    ASSERT_EQ(schema.Principals.size(), 3);
    const PrincipalInfo& ana = schema.Principals[0];
    EXPECT_EQ(ana.MemberOf, (QList<QString>{QStringLiteral("db_datareader"), QStringLiteral("readers")}));
    EXPECT_EQ(ana.Login, QStringLiteral("ana_login"));
    EXPECT_EQ(ana.Description, QStringLiteral("Ana."));
    EXPECT_EQ(ana.DefaultSchema, QStringLiteral("sales"));
    const PrincipalInfo& readers = schema.Principals[2];
    EXPECT_TRUE(readers.IsRole());
    EXPECT_EQ(readers.Members, (QList<QString>{QStringLiteral("ana"), QStringLiteral("dbo")}));
    EXPECT_FALSE(readers.Login);

    ASSERT_EQ(schema.Permissions.size(), 3);
    EXPECT_EQ(schema.Permissions[1], (PermissionInfo{QStringLiteral("ana"), QStringLiteral("SELECT"), QStringLiteral("GRANT"),
                                                     QStringLiteral("OBJECT_OR_COLUMN"), QStringLiteral("dbo.Customers"),
                                                     QStringLiteral("Name")}));
    EXPECT_FALSE(schema.Permissions[0].Target);

    QStringList dependencies;
    for (const DependencyInfo& d : schema.Dependencies)
        dependencies.append(d.Referencing + QStringLiteral(" -> ") + d.ReferencedFullName());
    EXPECT_EQ(dependencies, (QStringList{"dbo.fTotal -> sales.Orders", "dbo.pLoad -> Archive.dbo.Orders",
                                         "dbo.pLoad -> dbo.LineList", "dbo.vCustomers -> dbo.Customers"}));
    EXPECT_TRUE(schema.Dependencies[1].IsExternal());
    EXPECT_FALSE(schema.Dependencies[1].ReferencedType);
}

