#include "sql-access/Schema/SqlTypeNames.h"

#include <gtest/gtest.h>

using Tessary::Sql::Schema::SqlTypeNames;

TEST(SqlTypeNames, FormatCases)
{
    struct Case { const char* name; const char* schema; bool user; qint16 length; quint8 precision; quint8 scale; const char* text; };
    const Case cases[] = {
        {"nvarchar", "sys", false, 100, 0, 0, "nvarchar(50)"},
        {"nvarchar", "sys", false, -1, 0, 0, "nvarchar(max)"},
        {"nchar", "sys", false, 20, 0, 0, "nchar(10)"},
        {"varchar", "sys", false, 100, 0, 0, "varchar(100)"},
        {"char", "sys", false, 1, 0, 0, "char(1)"},
        {"varbinary", "sys", false, 16, 0, 0, "varbinary(16)"},
        {"varbinary", "sys", false, -1, 0, 0, "varbinary(max)"},
        {"binary", "sys", false, 8, 0, 0, "binary(8)"},
        {"decimal", "sys", false, 9, 18, 2, "decimal(18,2)"},
        {"numeric", "sys", false, 17, 38, 0, "numeric(38,0)"},
        {"datetime2", "sys", false, 8, 27, 7, "datetime2(7)"},
        {"time", "sys", false, 5, 16, 0, "time(0)"},
        {"datetimeoffset", "sys", false, 10, 34, 7, "datetimeoffset(7)"},
        {"int", "sys", false, 4, 10, 0, "int"},
        {"float", "sys", false, 8, 53, 0, "float"},
        {"sysname", "sys", false, 256, 0, 0, "sysname"},
        {"geography", "sys", false, -1, 0, 0, "geography"},
        {"datetime", "sys", false, 8, 23, 3, "datetime"},
        {"Phone", "dbo", true, 40, 0, 0, "dbo.Phone"},
        {"nvarchar", "dbo", true, 40, 0, 0, "dbo.nvarchar"},   // user-defined wins over the name
        {"NVARCHAR", "sys", false, 100, 0, 0, "NVARCHAR"},      // names compare exactly
        {"Order Type", "my schema", true, 4, 0, 0, "my schema.Order Type"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlTypeNames::Format(QString::fromLatin1(c.name), QString::fromLatin1(c.schema), c.user, c.length,
                                       c.precision, c.scale),
                  QString::fromLatin1(c.text))
            << c.text;
}
