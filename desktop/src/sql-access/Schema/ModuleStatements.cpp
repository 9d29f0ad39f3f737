#include "sql-access/Schema/CatalogStatements.h"

namespace Tessary::Sql::Schema::CatalogStatements {

const char* const Modules[] = {
    // set 11: modules (views and routines)
        "SELECT o.object_id, SCHEMA_NAME(o.schema_id), o.name, o.type_desc, o.create_date, "
        "o.modify_date, m.definition, CAST(ISNULL(m.is_schema_bound, 0) AS bit), "
        "CAST(ISNULL(m.uses_ansi_nulls, 0) AS bit), CAST(ISNULL(m.uses_quoted_identifier, 0) AS bit), "
        "CASE m.execute_as_principal_id WHEN -2 THEN N'OWNER' ELSE USER_NAME(m.execute_as_principal_id) "
        "END "
        "FROM sys.objects o "
        "LEFT JOIN sys.sql_modules m ON m.object_id = o.object_id "
        "WHERE o.is_ms_shipped = 0 AND o.type IN ('V', 'P', 'PC', 'FN', 'IF', 'TF', 'FS', 'FT', 'AF') "
        "AND NOT EXISTS (SELECT 1 FROM sys.extended_properties x WHERE x.class = 1 AND x.major_id = "
        "o.object_id AND x.minor_id = 0 AND x.name = N'microsoft_database_tools_support') "
        "ORDER BY 2, 3;",

    // set 12: columns of views, table functions and table types
        "SELECT c.object_id, c.column_id, c.name, ty.name, SCHEMA_NAME(ty.schema_id), "
        "ty.is_user_defined, c.max_length, c.precision, c.scale, c.is_nullable, c.is_identity, "
        "c.collation_name "
        "FROM sys.columns c "
        "JOIN sys.objects o ON o.object_id = c.object_id "
        "JOIN sys.types ty ON ty.user_type_id = c.user_type_id "
        "WHERE (o.type IN ('V', 'IF', 'TF', 'FT') AND o.is_ms_shipped = 0) OR o.type = 'TT' "
        "ORDER BY c.object_id, c.column_id;",

    // set 13: parameters
        "SELECT p.object_id, p.parameter_id, p.name, ty.name, SCHEMA_NAME(ty.schema_id), "
        "ty.is_user_defined, p.max_length, p.precision, p.scale, p.is_output, p.is_readonly "
        "FROM sys.parameters p "
        "JOIN sys.objects o ON o.object_id = p.object_id "
        "JOIN sys.types ty ON ty.user_type_id = p.user_type_id "
        "WHERE o.is_ms_shipped = 0 "
        "ORDER BY p.object_id, p.parameter_id;",

    // set 14: triggers
        "SELECT t.object_id, OBJECT_SCHEMA_NAME(t.object_id), t.name, CASE WHEN t.parent_class = 1 THEN "
        "OBJECT_SCHEMA_NAME(t.parent_id) + N'.' + OBJECT_NAME(t.parent_id) END, t.is_instead_of_trigger, "
        "t.is_disabled, t.create_date, t.modify_date, m.definition, STUFF((SELECT N',' + te.type_desc "
        "FROM sys.trigger_events te WHERE te.object_id = t.object_id ORDER BY te.type_desc FOR XML "
        "PATH('')), 1, 1, N'') "
        "FROM sys.triggers t "
        "LEFT JOIN sys.sql_modules m ON m.object_id = t.object_id "
        "WHERE t.is_ms_shipped = 0 "
        "ORDER BY t.parent_class, 2, 3;",

    // set 15: user-defined types
        "SELECT t.user_type_id, SCHEMA_NAME(t.schema_id), t.name, t.is_table_type, "
        "TYPE_NAME(t.system_type_id), t.max_length, t.precision, t.scale, t.is_nullable, "
        "tt.type_table_object_id "
        "FROM sys.types t "
        "LEFT JOIN sys.table_types tt ON tt.user_type_id = t.user_type_id "
        "WHERE t.is_user_defined = 1 "
        "ORDER BY 2, 3;",

    // set 16: sequences
        "SELECT s.object_id, SCHEMA_NAME(s.schema_id), s.name, TYPE_NAME(s.user_type_id), "
        "CONVERT(nvarchar(40), s.start_value), CONVERT(nvarchar(40), s.increment), CONVERT(nvarchar(40), "
        "s.minimum_value), CONVERT(nvarchar(40), s.maximum_value), s.is_cycling, s.is_cached, "
        "s.cache_size "
        "FROM sys.sequences s "
        "WHERE s.is_ms_shipped = 0 "
        "ORDER BY 2, 3;",

    // set 17: synonyms
        "SELECT s.object_id, SCHEMA_NAME(s.schema_id), s.name, s.base_object_name "
        "FROM sys.synonyms s "
        "WHERE s.is_ms_shipped = 0 "
        "ORDER BY 2, 3;",

    // set 18: database principals; no logins on Azure SQL Database
        "IF CAST(SERVERPROPERTY('EngineEdition') AS int) = 5\r\n"
        "SELECT p.principal_id, p.name, p.type_desc, p.default_schema_name, p.authentication_type_desc, "
        "p.create_date, CAST(NULL AS nvarchar(128)) FROM sys.database_principals p WHERE (p.principal_id "
        "= 1 OR p.principal_id > 4) AND p.is_fixed_role = 0 AND p.name NOT LIKE N'##%' ORDER BY p.name;\r\n"
        "ELSE\r\n"
        "EXEC sys.sp_executesql N'SELECT p.principal_id, p.name, p.type_desc, p.default_schema_name, "
        "p.authentication_type_desc, p.create_date, SUSER_SNAME(p.sid) FROM sys.database_principals p "
        "WHERE (p.principal_id = 1 OR p.principal_id > 4) AND p.is_fixed_role = 0 AND p.name NOT LIKE "
        "N''##%'' ORDER BY p.name';",

    // set 19: role memberships
        "SELECT r.name, m.name "
        "FROM sys.database_role_members rm "
        "JOIN sys.database_principals r ON r.principal_id = rm.role_principal_id "
        "JOIN sys.database_principals m ON m.principal_id = rm.member_principal_id "
        "ORDER BY r.name, m.name;",

    // set 20: permissions
        "SELECT g.name, pe.permission_name, pe.state_desc, pe.class_desc, CASE pe.class WHEN 1 THEN "
        "OBJECT_SCHEMA_NAME(pe.major_id) + N'.' + OBJECT_NAME(pe.major_id) WHEN 3 THEN "
        "SCHEMA_NAME(pe.major_id) END, CASE WHEN pe.class = 1 AND pe.minor_id > 0 THEN "
        "COL_NAME(pe.major_id, pe.minor_id) END "
        "FROM sys.database_permissions pe "
        "JOIN sys.database_principals g ON g.principal_id = pe.grantee_principal_id "
        "WHERE pe.class IN (0, 1, 3) "
        "AND NOT (pe.class = 0 AND pe.permission_name = N'CONNECT') "
        "AND (pe.class <> 1 OR OBJECTPROPERTY(pe.major_id, 'IsMSShipped') = 0) "
        "AND g.name NOT LIKE N'##%' "
        "ORDER BY 1, 4, 5, 2;",

    // set 21: dependencies
        "SELECT DISTINCT OBJECT_SCHEMA_NAME(d.referencing_id) + N'.' + OBJECT_NAME(d.referencing_id), "
        "d.referenced_server_name, d.referenced_database_name, COALESCE(d.referenced_schema_name, CASE "
        "d.referenced_class WHEN 1 THEN OBJECT_SCHEMA_NAME(d.referenced_id) WHEN 6 THEN (SELECT "
        "SCHEMA_NAME(ty.schema_id) FROM sys.types ty WHERE ty.user_type_id = d.referenced_id) END), "
        "d.referenced_entity_name, CASE d.referenced_class WHEN 6 THEN N'TYPE' ELSE ro.type_desc END "
        "FROM sys.sql_expression_dependencies d "
        "JOIN sys.objects o ON o.object_id = d.referencing_id "
        "LEFT JOIN sys.objects ro ON d.referenced_class = 1 AND ro.object_id = d.referenced_id "
        "WHERE d.referencing_class = 1 AND d.referenced_class IN (1, 6) AND o.is_ms_shipped = 0 "
        "AND NOT (d.referenced_class = 1 AND d.referenced_id IS NOT NULL AND d.referenced_id = "
        "d.referencing_id) "
        "ORDER BY 1, 5;",

    // set 22: extended properties
        "SELECT ep.class, ep.major_id, ep.minor_id, ep.name, CONVERT(nvarchar(4000), ep.value) "
        "FROM sys.extended_properties ep "
        "WHERE ep.class IN (0, 1, 2, 3, 4, 6) "
        "ORDER BY ep.class, ep.major_id, ep.minor_id, ep.name;",

    // set 23: table space
        "SELECT t.object_id, (SELECT SUM(pr.rows) FROM sys.partitions pr WHERE pr.object_id = "
        "t.object_id AND pr.index_id < 2), SUM(au.total_pages), SUM(au.used_pages), SUM(CASE WHEN "
        "p.index_id < 2 THEN CASE au.type WHEN 1 THEN au.data_pages ELSE au.used_pages END ELSE 0 END) "
        "FROM sys.tables t "
        "JOIN sys.partitions p ON p.object_id = t.object_id "
        "JOIN sys.allocation_units au ON au.container_id = CASE au.type WHEN 2 THEN p.partition_id ELSE "
        "p.hobt_id END "
        "WHERE t.is_ms_shipped = 0 "
        "GROUP BY t.object_id;",
};

} // namespace Tessary::Sql::Schema::CatalogStatements
