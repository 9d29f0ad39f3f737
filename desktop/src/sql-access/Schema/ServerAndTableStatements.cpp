#include "sql-access/Schema/CatalogStatements.h"

namespace Tessary::Sql::Schema::CatalogStatements {

const char* const Server[] = {
    // 1: server properties
        "SELECT CAST(SERVERPROPERTY('ServerName') AS nvarchar(256)), "
        "CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)), CAST(SERVERPROPERTY('ProductLevel') AS "
        "nvarchar(128)), CAST(SERVERPROPERTY('ProductUpdateLevel') AS nvarchar(128)), "
        "CAST(SERVERPROPERTY('Edition') AS nvarchar(128)), CAST(SERVERPROPERTY('EngineEdition') AS int), "
        "CAST(SERVERPROPERTY('Collation') AS nvarchar(128));",

    // 2: configuration settings; none on Azure SQL Database
        "IF CAST(SERVERPROPERTY('EngineEdition') AS int) = 5\r\n"
        "SELECT CAST(NULL AS nvarchar(128)), CAST(NULL AS nvarchar(100)) WHERE 1 = 0;\r\n"
        "ELSE\r\n"
        "EXEC sys.sp_executesql N'SELECT name, CONVERT(nvarchar(100), value_in_use) FROM "
        "sys.configurations WHERE name IN (N''max server memory (MB)'', N''min server memory (MB)'', "
        "N''max degree of parallelism'', N''cost threshold for parallelism'', N''optimize for ad hoc "
        "workloads'', N''backup compression default'', N''clr enabled'', N''clr strict security'', "
        "N''contained database authentication'', N''cross db ownership chaining'', N''remote admin "
        "connections'', N''xp_cmdshell'', N''Database Mail XPs'', N''Ad Hoc Distributed Queries'') ORDER "
        "BY name';",
};

const char* const Tables[] = {
    // set 0: the database
        "SELECT DB_NAME(), d.collation_name, d.compatibility_level, d.recovery_model_desc, "
        "d.create_date, CAST(DATABASEPROPERTYEX(DB_NAME(), 'Edition') AS nvarchar(128)), "
        "CAST(DATABASEPROPERTYEX(DB_NAME(), 'ServiceObjective') AS nvarchar(128)), d.is_auto_close_on, "
        "d.is_auto_shrink_on, d.is_auto_create_stats_on, d.is_auto_update_stats_on, "
        "d.is_auto_update_stats_async_on, d.is_read_committed_snapshot_on, "
        "d.snapshot_isolation_state_desc, d.page_verify_option_desc, d.is_ansi_nulls_on, "
        "d.is_ansi_padding_on, d.is_ansi_warnings_on, d.is_arithabort_on, d.is_quoted_identifier_on, "
        "d.is_concat_null_yields_null_on, d.is_numeric_roundabort_on, d.is_recursive_triggers_on, "
        "d.is_parameterization_forced, d.is_read_only, d.user_access_desc, d.containment_desc, "
        "d.delayed_durability_desc, d.is_query_store_on, d.is_encrypted, "
        "d.target_recovery_time_in_seconds, d.is_trustworthy_on, d.is_db_chaining_on, "
        "d.is_broker_enabled "
        "FROM sys.databases d "
        "WHERE d.database_id = DB_ID();",

    // set 1: database files
        "SELECT f.name, f.type_desc, fg.name, CAST(f.size AS bigint), CAST(f.max_size AS bigint), "
        "CAST(f.growth AS bigint), f.is_percent_growth "
        "FROM sys.database_files f "
        "LEFT JOIN sys.filegroups fg ON fg.data_space_id = f.data_space_id "
        "ORDER BY f.file_id;",

    // set 2: schemas
        "SELECT s.schema_id, s.name, p.name "
        "FROM sys.schemas s "
        "JOIN sys.database_principals p ON p.principal_id = s.principal_id "
        "WHERE s.schema_id = 1 OR s.schema_id BETWEEN 5 AND 16383 "
        "ORDER BY s.name;",

    // set 3: tables
        "SELECT t.object_id, SCHEMA_NAME(t.schema_id), t.name, t.create_date, t.modify_date, ds.name, "
        "t.is_memory_optimized, t.temporal_type_desc, OBJECT_SCHEMA_NAME(t.history_table_id) + N'.' + "
        "OBJECT_NAME(t.history_table_id), t.is_node, t.is_edge, t.is_external, t.is_filetable, eds.name, "
        "et.location, eff.name, et.remote_schema_name, et.remote_object_name "
        "FROM sys.tables t "
        "LEFT JOIN sys.indexes i ON i.object_id = t.object_id AND i.index_id < 2 "
        "LEFT JOIN sys.data_spaces ds ON ds.data_space_id = i.data_space_id "
        "LEFT JOIN sys.external_tables et ON et.object_id = t.object_id "
        "LEFT JOIN sys.external_data_sources eds ON eds.data_source_id = et.data_source_id "
        "LEFT JOIN sys.external_file_formats eff ON eff.file_format_id = et.file_format_id "
        "WHERE t.is_ms_shipped = 0 "
        "AND NOT EXISTS (SELECT 1 FROM sys.extended_properties x WHERE x.class = 1 AND x.major_id = "
        "t.object_id AND x.minor_id = 0 AND x.name = N'microsoft_database_tools_support') "
        "ORDER BY 2, 3;",

    // set 4: table columns
        "SELECT c.object_id, c.column_id, c.name, ty.name, SCHEMA_NAME(ty.schema_id), "
        "ty.is_user_defined, c.max_length, c.precision, c.scale, c.is_nullable, c.is_identity, "
        "CONVERT(nvarchar(40), ic.seed_value), CONVERT(nvarchar(40), ic.increment_value), cc.definition, "
        "CAST(ISNULL(cc.is_persisted, 0) AS bit), dc.name, dc.definition, c.collation_name, "
        "c.is_rowguidcol, c.is_sparse, mc.masking_function, c.encryption_type_desc, "
        "c.encryption_algorithm_name, cek.name, CASE WHEN ty.is_user_defined = 1 AND ty.is_assembly_type "
        "= 0 THEN TYPE_NAME(ty.system_type_id) END, CASE WHEN c.generated_always_type <> 0 THEN "
        "c.generated_always_type_desc END "
        "FROM sys.columns c "
        "JOIN sys.tables t ON t.object_id = c.object_id "
        "JOIN sys.types ty ON ty.user_type_id = c.user_type_id "
        "LEFT JOIN sys.identity_columns ic ON ic.object_id = c.object_id AND ic.column_id = c.column_id "
        "LEFT JOIN sys.computed_columns cc ON cc.object_id = c.object_id AND cc.column_id = c.column_id "
        "LEFT JOIN sys.default_constraints dc ON dc.object_id = c.default_object_id "
        "LEFT JOIN sys.masked_columns mc ON mc.object_id = c.object_id AND mc.column_id = c.column_id "
        "LEFT JOIN sys.column_encryption_keys cek ON cek.column_encryption_key_id = "
        "c.column_encryption_key_id "
        "WHERE t.is_ms_shipped = 0 AND c.graph_type IS NULL "
        "ORDER BY c.object_id, c.column_id;",

    // set 5: indexes
        "SELECT i.object_id, i.index_id, i.name, i.type_desc, i.is_unique, i.is_primary_key, "
        "i.is_unique_constraint, i.is_disabled, i.filter_definition "
        "FROM sys.indexes i "
        "JOIN sys.tables t ON t.object_id = i.object_id "
        "WHERE t.is_ms_shipped = 0 AND i.type > 0 "
        "AND NOT ((t.is_node = 1 OR t.is_edge = 1) AND i.name LIKE N'GRAPH[_]UNIQUE[_]INDEX[_]%') "
        "ORDER BY i.object_id, i.is_primary_key DESC, i.name;",

    // set 6: index columns
        "SELECT ic.object_id, ic.index_id, CASE c.graph_type WHEN 1 THEN CASE t.is_edge WHEN 1 THEN "
        "N'$edge_id' ELSE N'$node_id' END WHEN 3 THEN N'$from_id' WHEN 6 THEN N'$to_id' ELSE c.name END, "
        "ic.is_descending_key, ic.is_included_column "
        "FROM sys.index_columns ic "
        "JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id "
        "JOIN sys.tables t ON t.object_id = ic.object_id "
        "WHERE t.is_ms_shipped = 0 AND (c.graph_type IS NULL OR c.graph_type IN (1, 3, 6)) "
        "ORDER BY ic.object_id, ic.index_id, ic.is_included_column, CASE WHEN ic.key_ordinal = 0 THEN "
        "ic.index_column_id ELSE ic.key_ordinal END;",

    // set 7: foreign keys
        "SELECT fk.object_id, fk.parent_object_id, fk.name, OBJECT_SCHEMA_NAME(fk.referenced_object_id), "
        "OBJECT_NAME(fk.referenced_object_id), fk.delete_referential_action_desc, "
        "fk.update_referential_action_desc, fk.is_disabled, fk.is_not_trusted "
        "FROM sys.foreign_keys fk "
        "JOIN sys.tables t ON t.object_id = fk.parent_object_id "
        "WHERE t.is_ms_shipped = 0 "
        "ORDER BY fk.parent_object_id, fk.name;",

    // set 8: foreign key columns
        "SELECT fkc.constraint_object_id, pc.name, rc.name "
        "FROM sys.foreign_key_columns fkc "
        "JOIN sys.columns pc ON pc.object_id = fkc.parent_object_id AND pc.column_id = "
        "fkc.parent_column_id "
        "JOIN sys.columns rc ON rc.object_id = fkc.referenced_object_id AND rc.column_id = "
        "fkc.referenced_column_id "
        "ORDER BY fkc.constraint_object_id, fkc.constraint_column_id;",

    // set 9: check constraints
        "SELECT cc.parent_object_id, cc.name, COL_NAME(cc.parent_object_id, cc.parent_column_id), "
        "cc.definition, cc.is_disabled "
        "FROM sys.check_constraints cc "
        "JOIN sys.tables t ON t.object_id = cc.parent_object_id "
        "WHERE t.is_ms_shipped = 0 "
        "ORDER BY cc.parent_object_id, cc.name;",

    // set 10: edge constraints, guarded for servers without them
        "IF OBJECT_ID(N'sys.edge_constraints') IS NOT NULL\r\n"
        "EXEC sys.sp_executesql N'SELECT ec.parent_object_id, ec.object_id, ec.name, "
        "ec.delete_referential_action_desc, ec.is_disabled, OBJECT_SCHEMA_NAME(cl.from_object_id), "
        "OBJECT_NAME(cl.from_object_id), OBJECT_SCHEMA_NAME(cl.to_object_id), "
        "OBJECT_NAME(cl.to_object_id) FROM sys.edge_constraints ec JOIN sys.edge_constraint_clauses cl "
        "ON cl.object_id = ec.object_id JOIN sys.tables t ON t.object_id = ec.parent_object_id WHERE "
        "t.is_ms_shipped = 0 ORDER BY ec.parent_object_id, ec.name, cl.clause_number';\r\n"
        "ELSE\r\n"
        "SELECT 0, 0, N'', N'', CAST(0 AS bit), N'', N'', N'', N'' WHERE 1 = 0;",
};

} // namespace Tessary::Sql::Schema::CatalogStatements
