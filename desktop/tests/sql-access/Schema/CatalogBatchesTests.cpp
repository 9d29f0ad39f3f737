#include "sql-access/Schema/CatalogBatches.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

using Tessary::Sql::Schema::CatalogBatches;

namespace {

QStringList Statements(const QString& batch)
{
    return batch.split(QStringLiteral("\r\n\r\n"));
}

// Each expression must appear in its statement, after the one before it.
void ExpectInOrder(const QString& statement, std::initializer_list<const char*> expressions, int set)
{
    qsizetype from = 0;
    for (const char* expression : expressions) {
        const qsizetype at = statement.indexOf(QLatin1String(expression), from);
        EXPECT_GE(at, 0) << "set " << set << ": " << expression;
        if (at >= 0)
            from = at + qsizetype(strlen(expression));
    }
}

} // namespace

TEST(CatalogBatches, LayoutIsStatementsSeparatedByEmptyLinesWithCrLf)
{
    for (const QString* batch : {&CatalogBatches::ServerBatch(), &CatalogBatches::CatalogBatch()}) {
        EXPECT_FALSE(batch->contains(QRegularExpression(QStringLiteral("[^\r]\n")))) << "bare line feed";
        EXPECT_FALSE(batch->endsWith(QLatin1Char('\n')));
        for (const QString& statement : Statements(*batch)) {
            EXPECT_TRUE(statement.endsWith(QLatin1Char(';'))) << statement.toStdString();
            EXPECT_FALSE(statement.contains(QStringLiteral("\r\n\r\n")));
            EXPECT_EQ(statement.trimmed(), statement);
        }
        // ASCII only: the batches go out as they stand, with no text that depends on a code page.
        for (const QChar c : *batch)
            EXPECT_LT(c.unicode(), 0x80);
    }
    EXPECT_EQ(Statements(CatalogBatches::ServerBatch()).size(), CatalogBatches::ServerResultSets);
    EXPECT_EQ(Statements(CatalogBatches::CatalogBatch()).size(), CatalogBatches::CatalogResultSets);
}

TEST(CatalogBatches, ServerStatementsHoldTheirKeyExpressions)
{
    const QStringList server = Statements(CatalogBatches::ServerBatch());
    ExpectInOrder(server[0], {"SELECT CAST(SERVERPROPERTY('ServerName') AS nvarchar(256))", "'ProductVersion'",
                              "'ProductLevel'", "'ProductUpdateLevel'", "'Edition'",
                              "CAST(SERVERPROPERTY('EngineEdition') AS int)", "'Collation') AS nvarchar(128));"}, 0);
    EXPECT_FALSE(server[0].contains(QLatin1String("FROM")));
    ExpectInOrder(server[1], {"IF CAST(SERVERPROPERTY('EngineEdition') AS int) = 5\r\n",
                              "SELECT CAST(NULL AS nvarchar(128)), CAST(NULL AS nvarchar(100)) WHERE 1 = 0;\r\n",
                              "ELSE\r\n", "EXEC sys.sp_executesql N'SELECT name, CONVERT(nvarchar(100), value_in_use) "
                              "FROM sys.configurations WHERE name IN (N''max server memory (MB)'', ",
                              "N''Ad Hoc Distributed Queries'') ORDER BY name';"}, 1);
    EXPECT_EQ(server[1].count(QLatin1String("N''")), 14);
}

TEST(CatalogBatches, CatalogStatementsHoldTheirKeyExpressionsInOrder)
{
    const QStringList sets = Statements(CatalogBatches::CatalogBatch());
    ASSERT_EQ(sets.size(), 24);
    const std::initializer_list<const char*> expected[24] = {
        {"SELECT DB_NAME(), d.collation_name, d.compatibility_level", "d.is_auto_close_on", "d.snapshot_isolation_state_desc",
         "d.target_recovery_time_in_seconds", "d.is_broker_enabled FROM sys.databases d", "WHERE d.database_id = DB_ID();"},
        {"SELECT f.name", "CAST(f.size AS bigint)", "f.is_percent_growth FROM sys.database_files f", "ORDER BY f.file_id;"},
        {"SELECT s.schema_id, s.name, p.name FROM sys.schemas s", "BETWEEN 5 AND 16383", "ORDER BY s.name;"},
        {"SELECT t.object_id", "t.is_node, t.is_edge, t.is_external, t.is_filetable, eds.name",
         "et.remote_object_name FROM sys.tables t", "N'microsoft_database_tools_support')", "ORDER BY 2, 3;"},
        {"SELECT c.object_id, c.column_id, c.name, ty.name", "c.is_sparse, mc.masking_function",
         "TYPE_NAME(ty.system_type_id) END", "c.generated_always_type_desc END FROM sys.columns c",
         "c.graph_type IS NULL", "ORDER BY c.object_id, c.column_id;"},
        {"SELECT i.object_id, i.index_id, i.name", "i.filter_definition FROM sys.indexes i",
         "N'GRAPH[_]UNIQUE[_]INDEX[_]%')", "ORDER BY i.object_id, i.is_primary_key DESC, i.name;"},
        {"SELECT ic.object_id", "N'$edge_id'", "N'$node_id'", "N'$from_id'", "N'$to_id'",
         "ic.is_included_column FROM sys.index_columns ic", "c.graph_type IN (1, 3, 6)",
         "ELSE ic.key_ordinal END;"},
        {"SELECT fk.object_id, fk.parent_object_id", "fk.is_not_trusted FROM sys.foreign_keys fk", "ORDER BY fk.parent_object_id, fk.name;"},
        {"SELECT fkc.constraint_object_id, pc.name, rc.name FROM sys.foreign_key_columns fkc",
         "ORDER BY fkc.constraint_object_id, fkc.constraint_column_id;"},
        {"SELECT cc.parent_object_id, cc.name, COL_NAME(", "FROM sys.check_constraints cc", "ORDER BY cc.parent_object_id, cc.name;"},
        {"IF OBJECT_ID(N'sys.edge_constraints') IS NOT NULL\r\nEXEC sys.sp_executesql N'SELECT ec.parent_object_id",
         "FROM sys.edge_constraints ec", "ORDER BY ec.parent_object_id, ec.name, cl.clause_number';\r\nELSE\r\n",
         "SELECT 0, 0, N'', N'', CAST(0 AS bit), N'', N'', N'', N'' WHERE 1 = 0;"},
        {"SELECT o.object_id", "USER_NAME(m.execute_as_principal_id) END FROM sys.objects o",
         "'FS', 'FT', 'AF')", "N'microsoft_database_tools_support')", "ORDER BY 2, 3;"},
        {"SELECT c.object_id", "c.collation_name FROM sys.columns c", "OR o.type = 'TT'", "ORDER BY c.object_id, c.column_id;"},
        {"SELECT p.object_id, p.parameter_id", "p.is_readonly FROM sys.parameters p", "ORDER BY p.object_id, p.parameter_id;"},
        {"SELECT t.object_id, OBJECT_SCHEMA_NAME(t.object_id)", "FOR XML PATH('')), 1, 1, N'') FROM sys.triggers t",
         "ORDER BY t.parent_class, 2, 3;"},
        {"SELECT t.user_type_id", "tt.type_table_object_id FROM sys.types t", "WHERE t.is_user_defined = 1 ORDER BY 2, 3;"},
        {"SELECT s.object_id", "s.is_cached, s.cache_size FROM sys.sequences s", "ORDER BY 2, 3;"},
        {"SELECT s.object_id", "s.base_object_name FROM sys.synonyms s", "ORDER BY 2, 3;"},
        {"IF CAST(SERVERPROPERTY('EngineEdition') AS int) = 5\r\nSELECT p.principal_id",
         "CAST(NULL AS nvarchar(128)) FROM sys.database_principals p", "NOT LIKE N'##%' ORDER BY p.name;\r\nELSE\r\n",
         "EXEC sys.sp_executesql N'SELECT p.principal_id", "SUSER_SNAME(p.sid) FROM", "NOT LIKE N''##%'' ORDER BY p.name';"},
        {"SELECT r.name, m.name FROM sys.database_role_members rm", "ORDER BY r.name, m.name;"},
        {"SELECT g.name, pe.permission_name", "FROM sys.database_permissions pe", "N'CONNECT'", "'IsMSShipped') = 0)",
         "ORDER BY 1, 4, 5, 2;"},
        {"SELECT DISTINCT OBJECT_SCHEMA_NAME(d.referencing_id)", "ELSE ro.type_desc END FROM sys.sql_expression_dependencies d",
         "d.referenced_id = d.referencing_id)", "ORDER BY 1, 5;"},
        {"SELECT ep.class, ep.major_id, ep.minor_id, ep.name, CONVERT(nvarchar(4000), ep.value) FROM sys.extended_properties ep",
         "WHERE ep.class IN (0, 1, 2, 3, 4, 6)", "ORDER BY ep.class, ep.major_id, ep.minor_id, ep.name;"},
        {"SELECT t.object_id, (SELECT SUM(pr.rows)", "SUM(au.total_pages), SUM(au.used_pages)", "FROM sys.tables t",
         "GROUP BY t.object_id;"},
    };
    for (int set = 0; set < 24; ++set)
        ExpectInOrder(sets[set], expected[set], set);
}
