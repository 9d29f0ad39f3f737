/*
 * Checks how a database schema is written out as text for the assistant: the wording of each
 * object, the order in which objects are listed, and the cut when the text would exceed a limit.
 * Order puts the selected objects first, then what is linked to them, then the rest. Describe
 * yields the joined text and, when objects had to be dropped, a closing note with their number.
 * Most expectations are exact strings, so a change in wording or spacing must be made here too.
 */
#include "assistant/SchemaObjects.h"

#include <gtest/gtest.h>

using namespace Tessary::Assistant;
using namespace Tessary::Sql::Schema;

namespace {

// Without columns the text is the heading line alone, which keeps its length easy to reckon in the
// size test.
TableInfo Table(const char* schema, const char* name, QList<ForeignKeyInfo> keys = {})
{
    return TableInfo{.Schema = schema, .Name = name, .ForeignKeys = std::move(keys)};
}

// The constraint name and columns are the same for every key, as only the referenced table matters
// for the ordering.
ForeignKeyInfo References(const char* schema, const char* table)
{
    return ForeignKeyInfo{.Name = "FK", .Columns = {"RefId"}, .ReferencedSchema = schema, .ReferencedTable = table,
                          .ReferencedColumns = {"Id"}};
}

// The full names the texts are listed under, in order.
QStringList Names(const QList<QString>& texts)
{
    // Cuts before the kind in brackets: "dbo.A (table)" gives "dbo.A". A text without " (" would
    // be kept whole, because left() with -1 returns the full string.
    QStringList names;
    for (const QString& text : texts)
        names.append(text.left(text.indexOf(QStringLiteral(" ("))));
    return names;
}

// dbo.Customer points to dbo.Ref, dbo.Child points to dbo.Customer in capitals, the view depends
// on Customer and the procedure on dbo.A. sales.Customer has no links and is there to show that an
// equal bare name in another schema is not mixed up. The order of the lists matters, since the
// expected orders below fall back on it.
DatabaseSchema LinkedSchema()
{
    DatabaseSchema schema;
    schema.Tables = {Table("dbo", "A"), Table("sales", "Customer"), Table("dbo", "Customer", {References("dbo", "Ref")}),
                     Table("dbo", "Ref"), Table("dbo", "Child", {References("DBO", "CUSTOMER")})};
    schema.Views = {ViewInfo{.Schema = "dbo", .Name = "vCustomers"}};
    schema.Routines = {RoutineInfo{.Schema = "dbo", .Name = "p", .Kind = "SQL_STORED_PROCEDURE"}};
    // The first dependency leaves out the referenced schema and has to resolve to dbo.Customer,
    // not to sales.Customer, although that one comes earlier in the table list.
    schema.Dependencies = {DependencyInfo{.Referencing = "dbo.vCustomers", .ReferencedName = "Customer"},
                           DependencyInfo{.Referencing = "dbo.p", .ReferencedSchema = "dbo", .ReferencedName = "A"}};
    return schema;
}

} // namespace

TEST(SchemaObjects, WritesEachKindOfObject)
{
    DatabaseSchema schema;
    // The blanks around the description are there to be trimmed before it is put in quotes.
    TableInfo customer{.Schema = "dbo", .Name = "Customer", .Description = QStringLiteral("  People who buy  ")};
    customer.Columns = {
        ColumnInfo{.Name = "Id", .Type = "int", .Nullable = false, .IsIdentity = true},
        ColumnInfo{.Name = "Name", .Type = "nvarchar(50)", .Nullable = true, .Default = QStringLiteral("(N'x')"),
                   .Description = QStringLiteral("Shown name")},
        ColumnInfo{.Name = "Total", .Type = "int", .Nullable = true, .Computed = QStringLiteral("([A]+[B])")},
    };
    // The primary key and the unique constraint get a line, with included columns left out:
    // UQ_Name shows (Name, Id) without Total. The plain index must leave no trace in the text.
    customer.Indexes = {
        IndexInfo{.Name = "PK_Customer", .IsUnique = true, .IsPrimaryKey = true, .Columns = {IndexColumn{.Name = "Id"}}},
        IndexInfo{.Name = "UQ_Name", .IsUnique = true, .IsUniqueConstraint = true,
                  .Columns = {IndexColumn{.Name = "Name"}, IndexColumn{.Name = "Id"}, IndexColumn{.Name = "Total", .IsIncluded = true}}},
        IndexInfo{.Name = "IX_Plain", .Columns = {IndexColumn{.Name = "Total"}}},
    };
    customer.CheckConstraints = {CheckConstraintInfo{.Name = "CK_Total", .Definition = "([Total]>(0))"}};
    // A description of blanks only counts as none, so the heading must end without a colon or
    // quotes.
    TableInfo order{.Schema = "sales", .Name = "Order", .Description = QStringLiteral(" ")};
    // Nullable is not set here, and the expected text reads "not null".
    order.Columns = {ColumnInfo{.Name = "CustomerId", .Type = "int"}};
    // Region is not among the columns of the table above, yet it is listed: the line is written
    // from the key's own names, paired by position with the referenced ones.
    order.ForeignKeys = {ForeignKeyInfo{.Name = "FK_Order_Customer", .Columns = {"CustomerId", "Region"},
                                        .ReferencedSchema = "dbo", .ReferencedTable = "Customer",
                                        .ReferencedColumns = {"Id", "Region"}}};
    schema.Tables = {customer, order, TableInfo{.Schema = "graph", .Name = "Person", .Kind = TableKind::Node}};
    schema.Views = {ViewInfo{.Schema = "dbo", .Name = "vCustomer", .Description = QStringLiteral("Active"),
                             .Columns = {ColumnInfo{.Name = "Id", .Type = "int"}}}};
    // Together these cover parameters with and without output, a return type followed by a
    // description, and a routine with neither, whose line stops after the kind.
    schema.Routines = {
        RoutineInfo{.Schema = "dbo", .Name = "GetCustomer", .Kind = "SQL_STORED_PROCEDURE",
                    .Parameters = {ParameterInfo{.Name = "@Id", .Type = "int"},
                                   ParameterInfo{.Name = "@Name", .Type = "nvarchar(50)", .IsOutput = true}}},
        RoutineInfo{.Schema = "dbo", .Name = "fnTotal", .Kind = "SQL_SCALAR_FUNCTION", .Description = QStringLiteral("Sum"),
                    .ReturnType = QStringLiteral("int"), .Parameters = {ParameterInfo{.Name = "@X", .Type = "int"}}},
        RoutineInfo{.Schema = "dbo", .Name = "DoIt", .Kind = "SQL_STORED_PROCEDURE"},
    };
    // Tables come first, then views, then routines, each group in the order of its list. The limit
    // is far above the text's length, so nothing is cut, and there is no line break after the last
    // object.
    EXPECT_EQ(SchemaObjects::Describe(schema, std::nullopt, 32768),
              QStringLiteral("dbo.Customer (table): \"People who buy\"\n"
                             "  Id int not null, identity\n"
                             "  Name nvarchar(50) null, default (N'x'): \"Shown name\"\n"
                             "  Total int null, computed as ([A]+[B])\n"
                             "  PK PK_Customer (Id)\n"
                             "  unique UQ_Name (Name, Id)\n"
                             "  check CK_Total: ([Total]>(0))\n"
                             "sales.Order (table)\n"
                             "  CustomerId int not null\n"
                             "  FK FK_Order_Customer (CustomerId, Region) -> dbo.Customer (Id, Region)\n"
                             "graph.Person (node)\n"
                             "dbo.vCustomer (view): \"Active\"\n"
                             "  Id int not null\n"
                             "dbo.GetCustomer (procedure): @Id int, @Name nvarchar(50) output\n"
                             "dbo.fnTotal (function): @X int returns int: \"Sum\"\n"
                             "dbo.DoIt (procedure)"));
    // A selection that has nothing to match in an empty schema is no error; the text is simply
    // empty.
    EXPECT_EQ(SchemaObjects::Describe(DatabaseSchema{}, QStringLiteral("x"), 32768), QString());
}

TEST(SchemaObjects, ListsTheSelectionThenWhatLinksToIt)
{
    const DatabaseSchema schema = LinkedSchema();
    // Links count in both directions but for one step only. Selecting dbo.vCustomers brings
    // dbo.Customer forward, while dbo.Ref and dbo.Child, which are linked to that table and not to
    // the view, stay in their usual places. Within the selected, the linked and the remaining
    // objects the schema order holds. A selection that matches nothing gives the same order as no
    // selection, and names are compared without regard to case or outer blanks.
    const struct {
        const char* name;
        std::optional<QString> selection;
        QStringList order;
    } cases[] = {
        {"no selection", std::nullopt, {"dbo.A", "sales.Customer", "dbo.Customer", "dbo.Ref", "dbo.Child", "dbo.vCustomers", "dbo.p"}},
        {"blank selection", QStringLiteral("  "), {"dbo.A", "sales.Customer", "dbo.Customer", "dbo.Ref", "dbo.Child", "dbo.vCustomers", "dbo.p"}},
        {"a bare name picks it in every schema", QStringLiteral("customer"),
         {"sales.Customer", "dbo.Customer", "dbo.Ref", "dbo.Child", "dbo.vCustomers", "dbo.A", "dbo.p"}},
        {"schema and name in another case", QStringLiteral(" DBO.customer "),
         {"dbo.Customer", "dbo.Ref", "dbo.Child", "dbo.vCustomers", "dbo.A", "sales.Customer", "dbo.p"}},
        {"each part bracketed", QStringLiteral("[dbo].[Customer]"),
         {"dbo.Customer", "dbo.Ref", "dbo.Child", "dbo.vCustomers", "dbo.A", "sales.Customer", "dbo.p"}},
        {"a bracketed bare name matches nothing", QStringLiteral("[Customer]"),
         {"dbo.A", "sales.Customer", "dbo.Customer", "dbo.Ref", "dbo.Child", "dbo.vCustomers", "dbo.p"}},
        {"a dependency links a routine to the table", QStringLiteral("dbo.A"),
         {"dbo.A", "dbo.p", "sales.Customer", "dbo.Customer", "dbo.Ref", "dbo.Child", "dbo.vCustomers"}},
        {"and the table to the routine", QStringLiteral("dbo.p"),
         {"dbo.p", "dbo.A", "sales.Customer", "dbo.Customer", "dbo.Ref", "dbo.Child", "dbo.vCustomers"}},
        {"a dependency without schema names dbo", QStringLiteral("dbo.vCustomers"),
         {"dbo.vCustomers", "dbo.Customer", "dbo.A", "sales.Customer", "dbo.Ref", "dbo.Child", "dbo.p"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(SchemaObjects::Order(schema, c.selection)), c.order) << c.name;
}

TEST(SchemaObjects, CutsAtTheFirstObjectThatDoesNotFitAndCountsTheRest)
{
    DatabaseSchema schema;
    for (int i = 0; i < 30; ++i) {
        // "dbo." + 87 characters + " (table)\n": 100 characters each.
        const QString name = QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')) + QString(84, u'x');
        schema.Tables.append(TableInfo{.Schema = "dbo", .Name = name});
    }
    // The numbers below rest on this length, which includes the line break, so the test stops here
    // if the heading changes.
    ASSERT_EQ(SchemaObjects::Table(schema.Tables.first()).size(), 100);
    // Eight texts take 800 characters and the note 103, which makes 903. A ninth text would bring
    // that to 1003, over the limit of 1000, so 22 of the 30 are left to the note.
    const QString text = SchemaObjects::Describe(schema, std::nullopt, 1000);
    EXPECT_EQ(text.count(QStringLiteral(" (table)\n")), 8);
    EXPECT_TRUE(text.endsWith(QStringLiteral(
        "\n(22 more objects are not listed, as the list was too long; ask for the ones you need rather than guess)")));
    // Even one text is too much here: 100 plus the note's 103 is more than 175. The note then
    // stands alone, without a line break before it.
    EXPECT_EQ(SchemaObjects::Describe(schema, std::nullopt, 175),
              QStringLiteral("(30 more objects are not listed, as the list was too long; ask for the ones you need rather than guess)"));

    // A shorter text after the first that does not fit is not tried.
    schema.Tables.insert(1, TableInfo{.Schema = "dbo", .Name = QString(500, u'L')});
    // This text is only 14 characters long and would fit within 325 beside the first and the note.
    // It still has to stay out, because the long one before it ends the listing; skipping ahead
    // would break the order of importance.
    schema.Tables.insert(2, TableInfo{.Schema = "dbo", .Name = "S"});
    EXPECT_EQ(SchemaObjects::Describe(schema, std::nullopt, 175 + 150).count(QStringLiteral(" (table)\n")), 1);
}
