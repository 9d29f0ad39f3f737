// The rows of the "Shop" database's catalog.
#include "support/catalog/CatalogFixture.h"

namespace CatalogFixture {

using namespace Tessary::Tests::Tds;

namespace {

const char* const Created = "2024-01-02 03:04:05.000";
const char* const Modified = "2024-05-06 07:08:09.010";

// A table column row of set 4: id, column id, name, type, type schema, user-defined, length,
// precision, scale, nullable, identity, then the rest as given (all none or false by default).
struct ColumnSpec {
    int table = 0, column = 0;
    const char* name = "";
    const char* type = "";
    const char* typeSchema = "sys";
    bool user = false;
    int length = 4, precision = 10, scale = 0;
    bool nullable = false, identity = false;
    Value seed{}, increment{}, computed{};
    bool persisted = false;
    Value defaultName{}, defaultText{}, collation{};
    bool rowGuid = false, sparse = false;
    Value mask{}, encryptionType{}, encryptionAlgorithm{}, encryptionKey{}, aliasBase{}, generated{};
};

Row ColumnRowOf(const ColumnSpec& c)
{
    return {c.table, c.column, c.name, c.type, c.typeSchema, c.user, c.length, c.precision, c.scale, c.nullable,
            c.identity, c.seed, c.increment, c.computed, c.persisted, c.defaultName, c.defaultText, c.collation,
            c.rowGuid, c.sparse, c.mask, c.encryptionType, c.encryptionAlgorithm, c.encryptionKey, c.aliasBase,
            c.generated};
}

Row TableRowOf(int id, const char* schema, const char* name, const char* temporal = "NON_TEMPORAL_TABLE",
               Value history = nullptr, int kind = 0)
{
    return {id, schema, name, Created, Modified, "PRIMARY", false, temporal, history, kind == 1, kind == 2,
            kind == 3, kind == 4, nullptr, nullptr, nullptr, nullptr, nullptr};
}

} // namespace

CatalogSets Shop()
{
    CatalogSets s;
    // 0: the database, its 27 options; "Read only" (24) is NULL and so missing.
    Row database{"Shop", "Latin1_General_CI_AS", 160, "FULL", Created, "Standard", nullptr};
    for (int column = 7; column <= 33; ++column) {
        switch (column) {
        case 13: database.push_back("OFF"); break;
        case 14: database.push_back("CHECKSUM"); break;
        case 24: database.push_back(nullptr); break;
        case 25: database.push_back("MULTI_USER"); break;
        case 26: database.push_back("NONE"); break;
        case 27: database.push_back("DISABLED"); break;
        case 30: database.push_back(60); break;
        default: database.push_back(column % 2 == 0); break;
        }
    }
    s.Rows[0] = {database};
    // 1: files, sizes in pages.
    s.Rows[1] = {{"Shop", "ROWS", "PRIMARY", 1024, -1, 8192, false},
                 {"Shop_log", "LOG", nullptr, 1000, 268435456, 10, true}};
    // 2: schemas.
    s.Rows[2] = {{1, "dbo", "dbo"}, {5, "sales", "ana"}};
    // 3: tables of every kind, by schema then name.
    s.Rows[3] = {
        TableRowOf(100, "dbo", "Customers", "SYSTEM_VERSIONED_TEMPORAL_TABLE", "dbo.CustomersHistory"),
        TableRowOf(101, "dbo", "CustomersHistory", "HISTORY_TABLE"),
        TableRowOf(105, "dbo", "Docs", "NON_TEMPORAL_TABLE", nullptr, 4),
        TableRowOf(103, "dbo", "Likes", "NON_TEMPORAL_TABLE", nullptr, 2),
        TableRowOf(102, "dbo", "Person", "NON_TEMPORAL_TABLE", nullptr, 1),
        {104, "dbo", "Remote", Created, Modified, nullptr, false, "NON_TEMPORAL_TABLE", nullptr, false, false, true,
         false, "Lake", "/sales/2024", "Parquet", "dbo", "RemoteOrders"},
        TableRowOf(200, "sales", "Orders"),
    };
    // 4: table columns.
    s.Rows[4] = {
        ColumnRowOf({.table = 100, .column = 1, .name = "Id", .type = "int", .identity = true, .seed = "1", .increment = "1"}),
        ColumnRowOf({.table = 100, .column = 2, .name = "Name", .type = "nvarchar", .length = 200, .precision = 0,
                     .collation = "Latin1_General_CI_AS"}),
        ColumnRowOf({.table = 100, .column = 3, .name = "Phone", .type = "Phone", .typeSchema = "dbo", .user = true,
                     .length = 40, .precision = 0, .nullable = true, .collation = "Latin1_General_CI_AS", .aliasBase = "nvarchar"}),
        ColumnRowOf({.table = 100, .column = 4, .name = "Balance", .type = "decimal", .length = 9, .precision = 18,
                     .scale = 2, .defaultName = "DF_Customers_Balance", .defaultText = "((0))"}),
        ColumnRowOf({.table = 100, .column = 5, .name = "Double", .type = "decimal", .length = 9, .precision = 19,
                     .scale = 2, .nullable = true, .computed = "([Balance]*(2))", .persisted = true}),
        ColumnRowOf({.table = 100, .column = 6, .name = "Secret", .type = "varbinary", .length = -1, .precision = 0,
                     .nullable = true, .encryptionType = "DETERMINISTIC", .encryptionAlgorithm = "AEAD_AES_256_CBC_HMAC_SHA_256",
                     .encryptionKey = "CEK_Auto1"}),
        ColumnRowOf({.table = 100, .column = 7, .name = "Email", .type = "varchar", .length = 100, .precision = 0,
                     .nullable = true, .collation = "Latin1_General_CI_AS", .mask = "email()"}),
        ColumnRowOf({.table = 100, .column = 8, .name = "ValidFrom", .type = "datetime2", .length = 8, .precision = 27,
                     .scale = 7, .generated = "AS_ROW_START"}),
        ColumnRowOf({.table = 100, .column = 9, .name = "RowId", .type = "uniqueidentifier", .length = 16, .precision = 0,
                     .rowGuid = true, .sparse = false}),
        ColumnRowOf({.table = 200, .column = 1, .name = "OrderId", .type = "bigint", .length = 8, .precision = 19}),
        ColumnRowOf({.table = 200, .column = 2, .name = "CustomerId", .type = "int"}),
        ColumnRowOf({.table = 200, .column = 3, .name = "Note", .type = "nvarchar", .length = -1, .precision = 0,
                     .nullable = true, .collation = "Latin1_General_CI_AS", .sparse = true}),
    };
    // 5: indexes, the primary key first within a table.
    s.Rows[5] = {{100, 1, "PK_Customers", "CLUSTERED", true, true, false, false, nullptr},
                 {100, 2, "IX_Customers_Name", "NONCLUSTERED", false, false, false, false, "([Name] IS NOT NULL)"},
                 {103, 2, "IX_Likes", "NONCLUSTERED", false, false, false, true, nullptr},
                 {200, 1, "PK_Orders", "CLUSTERED COLUMNSTORE", true, true, false, false, nullptr},
                 {200, 3, "UQ_Orders", "NONCLUSTERED", true, false, true, false, nullptr}};
    // 6: index columns: keys by ordinal, then the included ones.
    s.Rows[6] = {{100, 1, "Id", false, false},
                 {100, 2, "Name", false, false},
                 {100, 2, "Phone", false, true},
                 {103, 2, "$from_id", false, false},
                 {103, 2, "$to_id", true, false},
                 {200, 1, "OrderId", true, false},
                 {200, 3, "CustomerId", false, false},
                 {200, 3, "OrderId", false, false}};
    // 7, 8: a foreign key of two columns, and a column pair of a table that was not read.
    s.Rows[7] = {{700, 200, "FK_Orders_Customers", "dbo", "Customers", "CASCADE", "NO_ACTION", false, true}};
    s.Rows[8] = {{700, "CustomerId", "Id"}, {700, "OrderId", "RowId"}, {999, "x", "y"}};
    // 9: a column check and a table check.
    s.Rows[9] = {{100, "CK_Customers_Balance", "Balance", "([Balance]>=(0))", false},
                 {200, "CK_Orders", nullptr, "([OrderId]>(0))", true}};
    // 10: one edge constraint with two clauses.
    s.Rows[10] = {{103, 800, "EC_Likes", "NO_ACTION", false, "dbo", "Person", "dbo", "Person"},
                  {103, 800, "EC_Likes", "NO_ACTION", false, "dbo", "Person", "dbo", "Docs"}};
    // 11: modules by schema then name.
    s.Rows[11] = {{301, "dbo", "fTotal", "SQL_SCALAR_FUNCTION", Created, Modified, "\r\n  CREATE FUNCTION dbo.fTotal() \r\n",
                   true, true, true, "OWNER"},
                  {303, "dbo", "fOrders", "SQL_INLINE_TABLE_VALUED_FUNCTION", Created, Modified, "CREATE FUNCTION dbo.fOrders()",
                   false, true, true, nullptr},
                  {302, "dbo", "pLoad", "SQL_STORED_PROCEDURE", Created, Modified, nullptr, false, false, false, "loader"},
                  {300, "dbo", "vCustomers", "VIEW", Created, Modified, "CREATE VIEW dbo.vCustomers AS SELECT 1 AS Id",
                   true, true, true, nullptr}};
    // 12: columns of the view, the table function and the table type.
    s.Rows[12] = {{300, 1, "Id", "int", "sys", false, 4, 10, 0, false, false, nullptr},
                  {300, 2, "Name", "nvarchar", "sys", false, 200, 0, 0, true, false, "Latin1_General_CI_AS"},
                  {303, 1, "OrderId", "bigint", "sys", false, 8, 19, 0, false, false, nullptr},
                  {900, 1, "Sku", "nvarchar", "sys", false, 40, 0, 0, false, false, "Latin1_General_CI_AS"},
                  {900, 2, "Qty", "int", "sys", false, 4, 10, 0, false, false, nullptr}};
    // 13: parameters; 0 is the scalar function's return value.
    s.Rows[13] = {{301, 0, "", "decimal", "sys", false, 9, 18, 2, true, false},
                  {301, 1, "@CustomerId", "int", "sys", false, 4, 10, 0, false, false},
                  {302, 1, "@Rows", "int", "sys", false, 4, 10, 0, true, false},
                  {302, 2, "@Lines", "LineList", "dbo", true, -1, 0, 0, false, true}};
    // 14: the database trigger first, then object triggers.
    s.Rows[14] = {{600, nullptr, "ddl_audit", nullptr, false, false, Created, Modified, "CREATE TRIGGER ddl_audit",
                   "CREATE_TABLE,DROP_TABLE"},
                  {601, "dbo", "trg_Customers", "dbo.Customers", true, true, Created, Modified,
                   "  CREATE TRIGGER trg_Customers  ", "INSERT,UPDATE"}};
    // 15: an alias type and a table type.
    s.Rows[15] = {{257, "dbo", "Phone", false, "nvarchar", 40, 0, 0, true, nullptr},
                  {258, "dbo", "LineList", true, "table type", -1, 0, 0, false, 900}};
    // 16: sequences with the server's default cache, NO CACHE and CACHE 50.
    s.Rows[16] = {{400, "dbo", "OrderNumbers", "bigint", "1", "1", "1", "9223372036854775807", false, true, nullptr},
                  {401, "sales", "Cache50", "int", "10", "-1", "-2147483648", "10", true, true, 50},
                  {402, "sales", "NoCache", "int", "1", "1", "1", "100", false, false, nullptr}};
    // 17: a synonym.
    s.Rows[17] = {{500, "dbo", "Clients", "[dbo].[Customers]"}};
    // 18, 19: principals and role memberships (a fixed role among them).
    s.Rows[18] = {{5, "ana", "SQL_USER", "sales", "INSTANCE", Created, "ana_login"},
                  {1, "dbo", "SQL_USER", "dbo", "INSTANCE", Created, "sa"},
                  {6, "readers", "DATABASE_ROLE", nullptr, "NONE", Created, nullptr}};
    s.Rows[19] = {{"db_datareader", "ana"}, {"readers", "ana"}, {"readers", "dbo"}};
    // 20: permissions on an object's column, a schema and the database.
    s.Rows[20] = {{"ana", "CREATE TABLE", "GRANT", "DATABASE", nullptr, nullptr},
                  {"ana", "SELECT", "GRANT", "OBJECT_OR_COLUMN", "dbo.Customers", "Name"},
                  {"readers", "EXECUTE", "DENY", "SCHEMA", "sales", nullptr}};
    // 21: dependencies; the check constraint's and the unknown object's are dropped.
    s.Rows[21] = {{"dbo.CK_Customers_Balance", nullptr, nullptr, "dbo", "fTotal", "SQL_SCALAR_FUNCTION"},
                  {"dbo.fTotal", nullptr, nullptr, "sales", "Orders", "USER_TABLE"},
                  {"dbo.Ghost", nullptr, nullptr, "dbo", "Customers", "USER_TABLE"},
                  {"dbo.pLoad", nullptr, "Archive", "dbo", "Orders", nullptr},
                  {"dbo.pLoad", nullptr, nullptr, "dbo", "LineList", "TYPE"},
                  {"dbo.vCustomers", nullptr, nullptr, "dbo", "Customers", "USER_TABLE"}};
    // 22: extended properties by class, major, minor, name.
    s.Rows[22] = {{0, 0, 0, "MS_Description", "The shop."},
                  {0, 0, 0, "Owner", "Team A"},
                  {1, 100, 0, "MS_Description", "Who buys."},
                  {1, 100, 0, "Sensitivity", "High"},
                  {1, 100, 0, "microsoft_database_tools_support", "1"},
                  {1, 100, 2, "MS_Description", nullptr},
                  {1, 100, 2, "ms_description", "other case"},
                  {1, 300, 0, "MS_Description", "Customers, briefly."},
                  {1, 300, 2, "MS_Description", "The name."},
                  {1, 400, 0, "MS_Description", "Order numbers."},
                  {1, 601, 0, "MS_Description", "Audit."},
                  {2, 301, 1, "MS_Description", "Which customer."},
                  {3, 5, 0, "MS_Description", "Sales things."},
                  {4, 5, 0, "MS_Description", "Ana."},
                  {6, 257, 0, "MS_Description", "A phone number."}};
    // 23: table space in pages; a NULL sum counts as 0.
    s.Rows[23] = {{100, 3, 5, 4, 2}, {200, 1000, 40, 38, nullptr}};
    return s;
}

} // namespace CatalogFixture
