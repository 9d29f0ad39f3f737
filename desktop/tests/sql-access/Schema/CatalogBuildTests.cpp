#include "platform/core/Exceptions.h"
#include "sql-access/Schema/Catalog.h"

#include <gtest/gtest.h>

using namespace Tessary::Sql::Schema;

namespace {

Catalog WithDatabase()
{
    Catalog catalog;
    catalog.Database = DatabaseRow{.Name = QStringLiteral("Sales"), .Collation = QStringLiteral("Latin1_General_CI_AS"),
                                   .CompatibilityLevel = 160, .RecoveryModel = QStringLiteral("FULL")};
    return catalog;
}

void AddTable(Catalog& catalog, qint32 id, const char* schema, const char* name)
{
    catalog.Tables.insert(id, TableRow{.Schema = QString::fromLatin1(schema), .Name = QString::fromLatin1(name),
                                       .TemporalType = QStringLiteral("NON_TEMPORAL_TABLE")});
    catalog.TableOrder.append(id);
}

void AddModule(Catalog& catalog, qint32 id, const char* name, const char* kind)
{
    catalog.Modules.insert(id, ModuleRow{.Schema = QStringLiteral("dbo"), .Name = QString::fromLatin1(name),
                                         .Kind = QString::fromLatin1(kind)});
    catalog.ModuleOrder.append(id);
}

} // namespace

TEST(Catalog, WithoutTheDatabaseRowBuildFails)
{
    Catalog catalog;
    try {
        catalog.Build(QStringLiteral("srv"));
        FAIL() << "no failure";
    } catch (const Tessary::Platform::Core::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The catalog query did not return the database."));
    }
}

TEST(Catalog, EmptyDatabaseStillHasItsPropertiesAndEmptyLists)
{
    Catalog catalog = WithDatabase();
    catalog.Files.append(DatabaseFile{.Name = QStringLiteral("Sales"), .Type = QStringLiteral("ROWS")});
    catalog.Schemas.append(SchemaRow{1, QStringLiteral("dbo"), QStringLiteral("dbo")});
    const DatabaseSchema schema = catalog.Build(QStringLiteral("srv,1433"));
    EXPECT_EQ(schema.Server, QStringLiteral("srv,1433"));
    EXPECT_EQ(schema.Database, QStringLiteral("Sales"));
    EXPECT_EQ(schema.Properties.CompatibilityLevel, 160);
    EXPECT_EQ(schema.Properties.Files.size(), 1);
    ASSERT_EQ(schema.Schemas.size(), 1);
    EXPECT_FALSE(schema.Schemas[0].Description);
    EXPECT_TRUE(schema.Tables.isEmpty());
    EXPECT_TRUE(schema.Views.isEmpty());
    EXPECT_TRUE(schema.Routines.isEmpty());
    EXPECT_TRUE(schema.Dependencies.isEmpty());
    EXPECT_FALSE(schema.ServerInfo);
}

TEST(Catalog, ExtendedPropertyRules)
{
    Catalog catalog = WithDatabase();
    AddTable(catalog, 10, "dbo", "Orders");
    catalog.AddColumn(10, 1, ColumnRow{.Name = QStringLiteral("Id"), .Type = QStringLiteral("int")});
    catalog.AddExtendedProperty(1, 10, 0, QStringLiteral("MS_Description"), QStringLiteral("first"));
    catalog.AddExtendedProperty(1, 10, 0, QStringLiteral("MS_Description"), QStringLiteral("Orders we took."));
    catalog.AddExtendedProperty(1, 10, 0, QStringLiteral("Owner"), QStringLiteral("sales"));
    catalog.AddExtendedProperty(1, 10, 0, QStringLiteral("microsoft_database_tools_support"), QStringLiteral("1"));
    catalog.AddExtendedProperty(1, 10, 0, QStringLiteral("ms_description"), QStringLiteral("other case"));
    catalog.AddExtendedProperty(1, 10, 1, QStringLiteral("MS_Description"), QString()); // NULL value
    catalog.AddExtendedProperty(0, 0, 0, QStringLiteral("MS_Description"), QStringLiteral("The sales database."));
    catalog.AddExtendedProperty(0, 0, 0, QStringLiteral("Version"), QStringLiteral("7"));

    const DatabaseSchema schema = catalog.Build(QStringLiteral("srv"));
    EXPECT_EQ(schema.Properties.Description, QStringLiteral("The sales database."));
    EXPECT_EQ(schema.Properties.ExtendedProperties, (QList<ExtendedProperty>{{QStringLiteral("Version"), QStringLiteral("7")}}));
    const TableInfo& table = schema.Tables.at(0);
    EXPECT_EQ(table.Description, QStringLiteral("Orders we took.")) << "the later description replaces the earlier";
    EXPECT_EQ(table.ExtendedProperties,
              (QList<ExtendedProperty>{{QStringLiteral("Owner"), QStringLiteral("sales")},
                                       {QStringLiteral("ms_description"), QStringLiteral("other case")}}));
    ASSERT_TRUE(table.Columns.at(0).Description);
    EXPECT_EQ(*table.Columns.at(0).Description, QString()) << "a NULL description is empty, not none";
}

TEST(Catalog, TableBuildsItsColumnsIndexesAndConstraints)
{
    Catalog catalog = WithDatabase();
    AddTable(catalog, 10, "dbo", "Orders");
    AddTable(catalog, 20, "dbo", "Plain");
    catalog.AddColumn(10, 1, ColumnRow{.Name = QStringLiteral("Id"), .Type = QStringLiteral("int"), .BaseType = QStringLiteral("int")});
    catalog.AddColumn(10, 2, ColumnRow{.Name = QStringLiteral("Secret"), .Type = QStringLiteral("varbinary(100)"),
                                       .EncryptionKey = QStringLiteral("CEK1")});
    catalog.AddIndex(10, 1, IndexRow{.Name = QStringLiteral("PK_Orders"), .Type = QStringLiteral("CLUSTERED"), .IsPrimaryKey = true});
    catalog.AddIndexColumn(10, 1, IndexColumn{QStringLiteral("Id"), false, false});
    catalog.AddForeignKey(500, 10, ForeignKeyRow{.Name = QStringLiteral("FK"), .ReferencedSchema = QStringLiteral("dbo"),
                                                 .ReferencedTable = QStringLiteral("Customers")});
    catalog.AddForeignKeyColumn(500, QStringLiteral("CustomerId"), QStringLiteral("Id"));
    catalog.AddForeignKeyColumn(500, QStringLiteral("Region"), QStringLiteral("Region"));
    catalog.AddForeignKeyColumn(999, QStringLiteral("Orphan"), QStringLiteral("Orphan")); // table not read
    Catalog::Rows(catalog.CheckConstraints, 10).append(CheckConstraintInfo{QStringLiteral("CK"), std::nullopt, QStringLiteral("([Id]>(0))"), false});
    catalog.Space.insert(10, TableSpace{5, 16, 16, 8});

    const DatabaseSchema schema = catalog.Build(QStringLiteral("srv"));
    ASSERT_EQ(schema.Tables.size(), 2);
    const TableInfo& orders = schema.Tables[0];
    ASSERT_EQ(orders.Columns.size(), 2);
    EXPECT_EQ(orders.Columns[1].BaseType, QStringLiteral("varbinary(100)")) << "the type stands in for a missing base type";
    ASSERT_TRUE(orders.Columns[1].Encryption);
    EXPECT_EQ(*orders.Columns[1].Encryption, (ColumnEncryption{QStringLiteral("CEK1"), QString(), QString()}));
    EXPECT_FALSE(orders.Columns[0].Encryption);
    ASSERT_TRUE(orders.PrimaryKey());
    EXPECT_EQ(orders.PrimaryKey()->Columns.size(), 1);
    ASSERT_EQ(orders.ForeignKeys.size(), 1);
    EXPECT_EQ(orders.ForeignKeys[0].Columns, (QList<QString>{QStringLiteral("CustomerId"), QStringLiteral("Region")}));
    EXPECT_EQ(orders.ForeignKeys[0].ReferencedColumns, (QList<QString>{QStringLiteral("Id"), QStringLiteral("Region")}));
    EXPECT_EQ(orders.CheckConstraints.size(), 1);
    EXPECT_EQ(orders.Space, (TableSpace{5, 16, 16, 8}));

    const TableInfo& plain = schema.Tables[1];
    EXPECT_TRUE(plain.Columns.isEmpty());
    EXPECT_TRUE(plain.Indexes.isEmpty());
    EXPECT_TRUE(plain.ForeignKeys.isEmpty());
    EXPECT_TRUE(plain.CheckConstraints.isEmpty());
    EXPECT_TRUE(plain.EdgeConstraints.isEmpty());
    EXPECT_FALSE(plain.Space) << "no space row gives no space";
}

TEST(Catalog, EdgeConstraintClausesJoinOneConstraint)
{
    Catalog catalog = WithDatabase();
    AddTable(catalog, 30, "g", "Likes");
    catalog.Tables[30].Kind = TableKind::Edge;
    const EdgeConstraintRow row{QStringLiteral("EC_Likes"), QStringLiteral("NO_ACTION"), false};
    catalog.AddEdgeConnection(30, 700, row, EdgeConnection{QStringLiteral("g"), QStringLiteral("Person"), QStringLiteral("g"), QStringLiteral("City")});
    catalog.AddEdgeConnection(30, 700, EdgeConstraintRow{QStringLiteral("ignored"), QStringLiteral("CASCADE"), true},
                              EdgeConnection{QStringLiteral("g"), QStringLiteral("Person"), QStringLiteral("g"), QStringLiteral("Person")});
    const DatabaseSchema schema = catalog.Build(QStringLiteral("srv"));
    const auto& constraints = schema.Tables[0].EdgeConstraints;
    ASSERT_EQ(constraints.size(), 1);
    EXPECT_EQ(constraints[0].Name, QStringLiteral("EC_Likes"));
    EXPECT_EQ(constraints[0].OnDelete, QStringLiteral("NO_ACTION"));
    ASSERT_EQ(constraints[0].Connections.size(), 2);
    EXPECT_EQ(constraints[0].Connections[1].ToFullName(), QStringLiteral("g.Person"));
}

TEST(Catalog, ModulesSplitIntoViewsAndRoutines)
{
    Catalog catalog = WithDatabase();
    AddModule(catalog, 40, "vOrders", "VIEW");
    AddModule(catalog, 41, "fTotal", "SQL_SCALAR_FUNCTION");
    AddModule(catalog, 42, "pLoad", "SQL_STORED_PROCEDURE");
    AddModule(catalog, 43, "vLower", "view"); // only the exact kind makes a view
    catalog.AddModuleColumn(40, 1, ColumnRow{.Name = QStringLiteral("Id"), .Type = QStringLiteral("int"),
                                             .Collation = QStringLiteral("x"), .BaseType = QStringLiteral("int")});
    catalog.AddExtendedProperty(1, 40, 1, QStringLiteral("MS_Description"), QStringLiteral("The id."));
    catalog.AddParameter(41, 0, ParameterRow{QString(), QStringLiteral("decimal(18,2)"), true, false});
    catalog.AddParameter(41, 1, ParameterRow{QStringLiteral("@order"), QStringLiteral("int"), false, false});
    catalog.AddExtendedProperty(2, 41, 1, QStringLiteral("MS_Description"), QStringLiteral("Which order."));
    catalog.AddParameter(42, 1, ParameterRow{QStringLiteral("@rows"), QStringLiteral("int"), true, false});

    const DatabaseSchema schema = catalog.Build(QStringLiteral("srv"));
    ASSERT_EQ(schema.Views.size(), 1);
    const ViewInfo& view = schema.Views[0];
    ASSERT_EQ(view.Columns.size(), 1);
    EXPECT_EQ(view.Columns[0].Description, QStringLiteral("The id."));
    EXPECT_EQ(view.Columns[0].Collation, QStringLiteral("x"));
    EXPECT_FALSE(view.Columns[0].BaseType) << "view columns carry no base type";

    ASSERT_EQ(schema.Routines.size(), 3);
    const RoutineInfo& function = schema.Routines[0];
    EXPECT_EQ(function.ReturnType, QStringLiteral("decimal(18,2)"));
    ASSERT_EQ(function.Parameters.size(), 1);
    EXPECT_EQ(function.Parameters[0].Name, QStringLiteral("@order"));
    EXPECT_EQ(function.Parameters[0].Description, QStringLiteral("Which order."));
    const RoutineInfo& procedure = schema.Routines[1];
    EXPECT_FALSE(procedure.ReturnType);
    EXPECT_TRUE(procedure.IsProcedure());
    EXPECT_EQ(procedure.Parameters.size(), 1);
    EXPECT_EQ(schema.Routines[2].Name, QStringLiteral("vLower"));
}

TEST(Catalog, TriggersTypesAndPrincipals)
{
    Catalog catalog = WithDatabase();
    catalog.Triggers.append({60, TriggerRow{.Name = QStringLiteral("ddl"), .Events = QStringLiteral("CREATE_TABLE")}});
    catalog.Triggers.append({61, TriggerRow{.Schema = QStringLiteral("dbo"), .Name = QStringLiteral("trg"),
                                            .Parent = QStringLiteral("dbo.Orders"), .Events = QStringLiteral("INSERT,UPDATE")}});
    catalog.Triggers.append({62, TriggerRow{.Schema = QStringLiteral("dbo"), .Name = QStringLiteral("odd"),
                                            .Events = QStringLiteral("A,,B")}});
    catalog.Triggers.append({63, TriggerRow{.Schema = QStringLiteral("dbo"), .Name = QStringLiteral("none")}});
    catalog.UserTypes.append({257, UserTypeRow{QStringLiteral("dbo"), QStringLiteral("Phone"), false, QStringLiteral("nvarchar(20)"), true, std::nullopt}});
    catalog.UserTypes.append({258, UserTypeRow{QStringLiteral("dbo"), QStringLiteral("Lines"), true, std::nullopt, false, 900}});
    catalog.AddModuleColumn(900, 2, ColumnRow{.Name = QStringLiteral("Qty"), .Type = QStringLiteral("int")});
    catalog.AddModuleColumn(900, 1, ColumnRow{.Name = QStringLiteral("Sku"), .Type = QStringLiteral("nvarchar(20)")});
    catalog.Principals.append({5, PrincipalRow{.Name = QStringLiteral("ana"), .Type = QStringLiteral("SQL_USER")}});
    catalog.Principals.append({6, PrincipalRow{.Name = QStringLiteral("readers"), .Type = QStringLiteral("DATABASE_ROLE")}});
    catalog.RoleMembers = {{QStringLiteral("db_datareader"), QStringLiteral("ana")},
                           {QStringLiteral("readers"), QStringLiteral("ana")},
                           {QStringLiteral("readers"), QStringLiteral("bob")}};

    const DatabaseSchema schema = catalog.Build(QStringLiteral("srv"));
    ASSERT_EQ(schema.Triggers.size(), 4);
    EXPECT_EQ(schema.Triggers[0].FullName(), QStringLiteral("ddl"));
    EXPECT_FALSE(schema.Triggers[0].Parent);
    EXPECT_EQ(schema.Triggers[1].Events, (QList<QString>{QStringLiteral("INSERT"), QStringLiteral("UPDATE")}));
    EXPECT_EQ(schema.Triggers[2].Events, (QList<QString>{QStringLiteral("A"), QString(), QStringLiteral("B")}));
    EXPECT_TRUE(schema.Triggers[3].Events.isEmpty());

    ASSERT_EQ(schema.UserTypes.size(), 2);
    EXPECT_TRUE(schema.UserTypes[0].Columns.isEmpty());
    ASSERT_EQ(schema.UserTypes[1].Columns.size(), 2);
    EXPECT_EQ(schema.UserTypes[1].Columns[0].Name, QStringLiteral("Qty")) << "arrival order, never sorted";

    ASSERT_EQ(schema.Principals.size(), 2);
    EXPECT_EQ(schema.Principals[0].MemberOf, (QList<QString>{QStringLiteral("db_datareader"), QStringLiteral("readers")}));
    EXPECT_TRUE(schema.Principals[0].Members.isEmpty());
    EXPECT_EQ(schema.Principals[1].Members, (QList<QString>{QStringLiteral("ana"), QStringLiteral("bob")}));
}

TEST(Catalog, DependenciesOnlyFromBuiltObjects)
{
    Catalog catalog = WithDatabase();
    AddTable(catalog, 10, "dbo", "Orders");
    AddModule(catalog, 40, "vOrders", "VIEW");
    catalog.Triggers.append({60, TriggerRow{.Name = QStringLiteral("ddl")}});
    const auto dependency = [](const char* from, const char* to) {
        return DependencyInfo{.Referencing = QString::fromLatin1(from), .ReferencedName = QString::fromLatin1(to)};
    };
    catalog.Dependencies = {dependency("dbo.vOrders", "Orders"), dependency("dbo.CK_Orders", "f"),
                            dependency("dbo.Orders", "f"), dependency("ddl", "x"), dependency("DBO.vOrders", "y")};
    const DatabaseSchema schema = catalog.Build(QStringLiteral("srv"));
    ASSERT_EQ(schema.Dependencies.size(), 3);
    EXPECT_EQ(schema.Dependencies[0].Referencing, QStringLiteral("dbo.vOrders"));
    EXPECT_EQ(schema.Dependencies[1].Referencing, QStringLiteral("dbo.Orders"));
    EXPECT_EQ(schema.Dependencies[2].Referencing, QStringLiteral("ddl"));
}
