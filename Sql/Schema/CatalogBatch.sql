-- 0 the database
SELECT DB_NAME() AS database_name, d.collation_name, d.compatibility_level, d.recovery_model_desc, d.create_date,
       CAST(DATABASEPROPERTYEX(DB_NAME(), 'Edition') AS nvarchar(128)) AS edition,
       CAST(DATABASEPROPERTYEX(DB_NAME(), 'ServiceObjective') AS nvarchar(128)) AS service_objective,
       d.is_auto_close_on, d.is_auto_shrink_on, d.is_auto_create_stats_on, d.is_auto_update_stats_on,
       d.is_auto_update_stats_async_on, d.is_read_committed_snapshot_on, d.snapshot_isolation_state_desc,
       d.page_verify_option_desc, d.is_ansi_nulls_on, d.is_ansi_padding_on, d.is_ansi_warnings_on,
       d.is_arithabort_on, d.is_quoted_identifier_on, d.is_concat_null_yields_null_on,
       d.is_numeric_roundabort_on, d.is_recursive_triggers_on, d.is_parameterization_forced, d.is_read_only,
       d.user_access_desc, d.containment_desc, d.delayed_durability_desc, d.is_query_store_on, d.is_encrypted,
       d.target_recovery_time_in_seconds, d.is_trustworthy_on, d.is_db_chaining_on, d.is_broker_enabled
FROM sys.databases d
WHERE d.database_id = DB_ID();

-- 1 database files
SELECT f.name, f.type_desc, fg.name AS file_group_name, CAST(f.size AS bigint) AS size_pages,
       CAST(f.max_size AS bigint) AS max_size_pages, CAST(f.growth AS bigint) AS growth, f.is_percent_growth
FROM sys.database_files f
LEFT JOIN sys.filegroups fg ON fg.data_space_id = f.data_space_id
ORDER BY f.file_id;

-- 2 schemas; the owner is NULL when the login may not see it
SELECT s.schema_id, s.name, p.name AS owner_name
FROM sys.schemas s
LEFT JOIN sys.database_principals p ON p.principal_id = s.principal_id
WHERE s.schema_id = 1 OR s.schema_id BETWEEN 5 AND 16383
ORDER BY s.name;

-- 3 tables
SELECT t.object_id, SCHEMA_NAME(t.schema_id) AS schema_name, t.name, t.create_date, t.modify_date,
       ds.name AS file_group_name, t.is_memory_optimized, t.temporal_type_desc,
       OBJECT_SCHEMA_NAME(t.history_table_id) + N'.' + OBJECT_NAME(t.history_table_id) AS history_table_name,
       t.is_node, t.is_edge, t.is_external, t.is_filetable,
       eds.name AS data_source_name, et.location, eff.name AS file_format_name, et.remote_schema_name,
       et.remote_object_name
FROM sys.tables t
LEFT JOIN sys.indexes i ON i.object_id = t.object_id AND i.index_id < 2
LEFT JOIN sys.data_spaces ds ON ds.data_space_id = i.data_space_id
LEFT JOIN sys.external_tables et ON et.object_id = t.object_id
LEFT JOIN sys.external_data_sources eds ON eds.data_source_id = et.data_source_id
LEFT JOIN sys.external_file_formats eff ON eff.file_format_id = et.file_format_id
WHERE t.is_ms_shipped = 0
  AND NOT EXISTS (SELECT 1 FROM sys.extended_properties x WHERE x.class = 1 AND x.major_id = t.object_id AND x.minor_id = 0 AND x.name = N'microsoft_database_tools_support')
ORDER BY 2, 3;

-- 4 table columns; a computed column whose definition the login may not see gets an empty one
SELECT c.object_id, c.column_id, c.name,
       ty.name AS type_name, SCHEMA_NAME(ty.schema_id) AS type_schema_name, ty.is_user_defined, c.max_length,
       c.precision, c.scale, c.is_nullable, c.is_identity,
       CONVERT(nvarchar(40), ic.seed_value) AS seed_value, CONVERT(nvarchar(40), ic.increment_value) AS increment_value,
       COALESCE(cc.definition, CASE WHEN c.is_computed = 1 THEN N'' END) AS computed_definition,
       CAST(ISNULL(cc.is_persisted, 0) AS bit) AS is_persisted,
       dc.name AS default_name, dc.definition AS default_definition,
       c.collation_name, c.is_rowguidcol, c.is_sparse, mc.masking_function,
       c.encryption_type_desc, c.encryption_algorithm_name, cek.name AS encryption_key_name,
       CASE WHEN ty.is_user_defined = 1 AND ty.is_assembly_type = 0 THEN TYPE_NAME(ty.system_type_id) END
           AS alias_base_type_name,
       CASE WHEN c.generated_always_type <> 0 THEN c.generated_always_type_desc END AS generated_always_type_desc
FROM sys.columns c
JOIN sys.tables t ON t.object_id = c.object_id
JOIN sys.types ty ON ty.user_type_id = c.user_type_id
LEFT JOIN sys.identity_columns ic ON ic.object_id = c.object_id AND ic.column_id = c.column_id
LEFT JOIN sys.computed_columns cc ON cc.object_id = c.object_id AND cc.column_id = c.column_id
LEFT JOIN sys.masked_columns mc ON mc.object_id = c.object_id AND mc.column_id = c.column_id
LEFT JOIN sys.default_constraints dc ON dc.object_id = c.default_object_id
LEFT JOIN sys.column_encryption_keys cek ON cek.column_encryption_key_id = c.column_encryption_key_id
WHERE t.is_ms_shipped = 0 AND c.graph_type IS NULL
ORDER BY c.object_id, c.column_id;

-- 5 indexes
SELECT i.object_id, i.index_id, i.name, i.type_desc, i.is_unique, i.is_primary_key, i.is_unique_constraint,
       i.is_disabled, i.filter_definition
FROM sys.indexes i
JOIN sys.tables t ON t.object_id = i.object_id
WHERE t.is_ms_shipped = 0 AND i.type > 0
  AND NOT ((t.is_node = 1 OR t.is_edge = 1) AND i.name LIKE N'GRAPH[_]UNIQUE[_]INDEX[_]%')
ORDER BY i.object_id, i.is_primary_key DESC, i.name;

-- 6 index columns
SELECT ic.object_id, ic.index_id,
       CASE c.graph_type WHEN 1 THEN CASE t.is_edge WHEN 1 THEN N'$edge_id' ELSE N'$node_id' END WHEN 3 THEN N'$from_id' WHEN 6 THEN N'$to_id' ELSE c.name END AS column_name,
       ic.is_descending_key, ic.is_included_column
FROM sys.index_columns ic
JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id
JOIN sys.tables t ON t.object_id = ic.object_id
WHERE t.is_ms_shipped = 0 AND (c.graph_type IS NULL OR c.graph_type IN (1, 3, 6))
ORDER BY ic.object_id, ic.index_id, ic.is_included_column,
         CASE WHEN ic.key_ordinal = 0 THEN ic.index_column_id ELSE ic.key_ordinal END;

-- 7 foreign keys
SELECT fk.object_id, fk.parent_object_id, fk.name,
       OBJECT_SCHEMA_NAME(fk.referenced_object_id) AS referenced_schema_name,
       OBJECT_NAME(fk.referenced_object_id) AS referenced_table_name,
       fk.delete_referential_action_desc, fk.update_referential_action_desc, fk.is_disabled, fk.is_not_trusted
FROM sys.foreign_keys fk
JOIN sys.tables t ON t.object_id = fk.parent_object_id
WHERE t.is_ms_shipped = 0
ORDER BY fk.parent_object_id, fk.name;

-- 8 foreign-key column pairs; the referenced column is NULL when the login may not see its table
SELECT fkc.constraint_object_id, pc.name AS column_name, rc.name AS referenced_column_name
FROM sys.foreign_key_columns fkc
JOIN sys.columns pc ON pc.object_id = fkc.parent_object_id AND pc.column_id = fkc.parent_column_id
LEFT JOIN sys.columns rc ON rc.object_id = fkc.referenced_object_id AND rc.column_id = fkc.referenced_column_id
ORDER BY fkc.constraint_object_id, fkc.constraint_column_id;

-- 9 check constraints; the definition is NULL when the login may not see it
SELECT cc.parent_object_id, cc.name, COL_NAME(cc.parent_object_id, cc.parent_column_id) AS column_name, cc.definition,
       cc.is_disabled
FROM sys.check_constraints cc
JOIN sys.tables t ON t.object_id = cc.parent_object_id
WHERE t.is_ms_shipped = 0
ORDER BY cc.parent_object_id, cc.name;

-- 10 edge constraints, one row per clause
IF OBJECT_ID(N'sys.edge_constraints') IS NOT NULL
    EXEC sys.sp_executesql N'SELECT ec.parent_object_id, ec.object_id, ec.name, ec.delete_referential_action_desc,
       ec.is_disabled, OBJECT_SCHEMA_NAME(cl.from_object_id) AS from_schema_name,
       OBJECT_NAME(cl.from_object_id) AS from_table_name, OBJECT_SCHEMA_NAME(cl.to_object_id) AS to_schema_name,
       OBJECT_NAME(cl.to_object_id) AS to_table_name
FROM sys.edge_constraints ec
JOIN sys.edge_constraint_clauses cl ON cl.object_id = ec.object_id
JOIN sys.tables t ON t.object_id = ec.parent_object_id
WHERE t.is_ms_shipped = 0
ORDER BY ec.parent_object_id, ec.name, cl.clause_number;';
ELSE
    SELECT 0 AS parent_object_id, 0 AS object_id, N'' AS name, N'' AS delete_referential_action_desc,
           CAST(0 AS bit) AS is_disabled, N'' AS from_schema_name, N'' AS from_table_name, N'' AS to_schema_name,
           N'' AS to_table_name
    WHERE 1 = 0;

-- 11 views, procedures and functions
SELECT o.object_id, SCHEMA_NAME(o.schema_id) AS schema_name, o.name, o.type_desc, o.create_date, o.modify_date,
       m.definition,
       CAST(ISNULL(m.is_schema_bound, 0) AS bit) AS is_schema_bound,
       CAST(ISNULL(m.uses_ansi_nulls, 0) AS bit) AS uses_ansi_nulls,
       CAST(ISNULL(m.uses_quoted_identifier, 0) AS bit) AS uses_quoted_identifier,
       CASE m.execute_as_principal_id WHEN -2 THEN N'OWNER' ELSE USER_NAME(m.execute_as_principal_id) END
           AS execute_as_name
FROM sys.objects o
LEFT JOIN sys.sql_modules m ON m.object_id = o.object_id
WHERE o.is_ms_shipped = 0 AND o.type IN ('V', 'P', 'PC', 'FN', 'IF', 'TF', 'FS', 'FT', 'AF')
  AND NOT EXISTS (SELECT 1 FROM sys.extended_properties x WHERE x.class = 1 AND x.major_id = o.object_id AND x.minor_id = 0 AND x.name = N'microsoft_database_tools_support')
ORDER BY 2, 3;

-- 12 columns of views, table-valued functions and table types
SELECT c.object_id, c.column_id, c.name, ty.name AS type_name, SCHEMA_NAME(ty.schema_id) AS type_schema_name,
       ty.is_user_defined, c.max_length, c.precision, c.scale, c.is_nullable, c.is_identity, c.collation_name
FROM sys.columns c
JOIN sys.objects o ON o.object_id = c.object_id
JOIN sys.types ty ON ty.user_type_id = c.user_type_id
WHERE (o.type IN ('V', 'IF', 'TF', 'FT') AND o.is_ms_shipped = 0) OR o.type = 'TT'
ORDER BY c.object_id, c.column_id;

-- 13 parameters
SELECT p.object_id, p.parameter_id, p.name, ty.name AS type_name, SCHEMA_NAME(ty.schema_id) AS type_schema_name,
       ty.is_user_defined, p.max_length, p.precision, p.scale, p.is_output, p.is_readonly
FROM sys.parameters p
JOIN sys.objects o ON o.object_id = p.object_id
JOIN sys.types ty ON ty.user_type_id = p.user_type_id
WHERE o.is_ms_shipped = 0
ORDER BY p.object_id, p.parameter_id;

-- 14 triggers
SELECT t.object_id, OBJECT_SCHEMA_NAME(t.object_id) AS schema_name, t.name,
       CASE WHEN t.parent_class = 1 THEN OBJECT_SCHEMA_NAME(t.parent_id) + N'.' + OBJECT_NAME(t.parent_id) END
           AS parent_name,
       t.is_instead_of_trigger, t.is_disabled, t.create_date, t.modify_date, m.definition,
       STUFF((SELECT N',' + te.type_desc FROM sys.trigger_events te WHERE te.object_id = t.object_id ORDER BY te.type_desc FOR XML PATH('')), 1, 1, N'')
           AS event_types
FROM sys.triggers t
LEFT JOIN sys.sql_modules m ON m.object_id = t.object_id
WHERE t.is_ms_shipped = 0
ORDER BY t.parent_class, 2, 3;

-- 15 user-defined types
SELECT t.user_type_id, SCHEMA_NAME(t.schema_id) AS schema_name, t.name, t.is_table_type,
       TYPE_NAME(t.system_type_id) AS base_type_name, t.max_length, t.precision, t.scale, t.is_nullable,
       tt.type_table_object_id
FROM sys.types t
LEFT JOIN sys.table_types tt ON tt.user_type_id = t.user_type_id
WHERE t.is_user_defined = 1
ORDER BY 2, 3;

-- 16 sequences
SELECT s.object_id, SCHEMA_NAME(s.schema_id) AS schema_name, s.name, TYPE_NAME(s.user_type_id) AS type_name,
       CONVERT(nvarchar(40), s.start_value) AS start_value, CONVERT(nvarchar(40), s.increment) AS increment,
       CONVERT(nvarchar(40), s.minimum_value) AS minimum_value, CONVERT(nvarchar(40), s.maximum_value) AS maximum_value,
       s.is_cycling, s.is_cached, s.cache_size
FROM sys.sequences s
WHERE s.is_ms_shipped = 0
ORDER BY 2, 3;

-- 17 synonyms
SELECT s.object_id, SCHEMA_NAME(s.schema_id) AS schema_name, s.name, s.base_object_name
FROM sys.synonyms s
WHERE s.is_ms_shipped = 0
ORDER BY 2, 3;

-- 18 database principals, with the login each maps to except on Azure SQL Database
IF CAST(SERVERPROPERTY('EngineEdition') AS int) = 5
    SELECT p.principal_id, p.name, p.type_desc, p.default_schema_name, p.authentication_type_desc, p.create_date,
           CAST(NULL AS nvarchar(128)) AS login_name
    FROM sys.database_principals p
    WHERE (p.principal_id = 1 OR p.principal_id > 4) AND p.is_fixed_role = 0 AND p.name NOT LIKE N'##%'
    ORDER BY p.name;
ELSE
    EXEC sys.sp_executesql N'SELECT p.principal_id, p.name, p.type_desc, p.default_schema_name,
       p.authentication_type_desc, p.create_date, SUSER_SNAME(p.sid) AS login_name
FROM sys.database_principals p
WHERE (p.principal_id = 1 OR p.principal_id > 4) AND p.is_fixed_role = 0 AND p.name NOT LIKE N''##%''
ORDER BY p.name;';

-- 19 role memberships
SELECT r.name AS role_name, m.name AS member_name
FROM sys.database_role_members rm
JOIN sys.database_principals r ON r.principal_id = rm.role_principal_id
JOIN sys.database_principals m ON m.principal_id = rm.member_principal_id
ORDER BY r.name, m.name;

-- 20 permissions
SELECT g.name AS grantee_name, pe.permission_name, pe.state_desc, pe.class_desc,
       CASE pe.class WHEN 1 THEN OBJECT_SCHEMA_NAME(pe.major_id) + N'.' + OBJECT_NAME(pe.major_id) WHEN 3 THEN SCHEMA_NAME(pe.major_id) END
           AS target_name,
       CASE WHEN pe.class = 1 AND pe.minor_id > 0 THEN COL_NAME(pe.major_id, pe.minor_id) END AS column_name
FROM sys.database_permissions pe
JOIN sys.database_principals g ON g.principal_id = pe.grantee_principal_id
WHERE pe.class IN (0, 1, 3)
  AND NOT (pe.class = 0 AND pe.permission_name = N'CONNECT')
  AND (pe.class <> 1 OR OBJECTPROPERTY(pe.major_id, 'IsMSShipped') = 0)
  AND g.name NOT LIKE N'##%'
ORDER BY 1, 4, 5, 2;

-- 21 dependencies of code objects; only db_owner may read them unless granted
IF HAS_PERMS_BY_NAME(N'sys.sql_expression_dependencies', N'OBJECT', N'SELECT') = 1
    SELECT DISTINCT OBJECT_SCHEMA_NAME(d.referencing_id) + N'.' + OBJECT_NAME(d.referencing_id) AS referencing_name,
           d.referenced_server_name, d.referenced_database_name,
           COALESCE(d.referenced_schema_name, CASE d.referenced_class WHEN 1 THEN OBJECT_SCHEMA_NAME(d.referenced_id) WHEN 6 THEN (SELECT SCHEMA_NAME(ty.schema_id) FROM sys.types ty WHERE ty.user_type_id = d.referenced_id) END)
               AS referenced_schema_name,
           d.referenced_entity_name,
           CASE d.referenced_class WHEN 6 THEN N'TYPE' ELSE ro.type_desc END AS referenced_type_desc
    FROM sys.sql_expression_dependencies d
    JOIN sys.objects o ON o.object_id = d.referencing_id
    LEFT JOIN sys.objects ro ON d.referenced_class = 1 AND ro.object_id = d.referenced_id
    WHERE d.referencing_class = 1 AND d.referenced_class IN (1, 6) AND o.is_ms_shipped = 0
      AND NOT (d.referenced_class = 1 AND d.referenced_id IS NOT NULL AND d.referenced_id = d.referencing_id)
    ORDER BY 1, 5;
ELSE
    SELECT N'' AS referencing_name, N'' AS referenced_server_name, N'' AS referenced_database_name,
           N'' AS referenced_schema_name, N'' AS referenced_entity_name, N'' AS referenced_type_desc
    WHERE 1 = 0;

-- 22 extended properties
SELECT ep.class, ep.major_id, ep.minor_id, ep.name, CONVERT(nvarchar(4000), ep.value) AS value_text
FROM sys.extended_properties ep
WHERE ep.class IN (0, 1, 2, 3, 4, 6)
ORDER BY ep.class, ep.major_id, ep.minor_id, ep.name;

-- 23 space of each table
SELECT t.object_id,
       (SELECT SUM(pr.rows) FROM sys.partitions pr WHERE pr.object_id = t.object_id AND pr.index_id < 2) AS row_count,
       SUM(au.total_pages) AS total_pages, SUM(au.used_pages) AS used_pages,
       SUM(CASE WHEN p.index_id < 2 THEN CASE au.type WHEN 1 THEN au.data_pages ELSE au.used_pages END ELSE 0 END)
           AS data_pages
FROM sys.tables t
JOIN sys.partitions p ON p.object_id = t.object_id
JOIN sys.allocation_units au ON au.container_id = CASE au.type WHEN 2 THEN p.partition_id ELSE p.hobt_id END
WHERE t.is_ms_shipped = 0
GROUP BY t.object_id;
