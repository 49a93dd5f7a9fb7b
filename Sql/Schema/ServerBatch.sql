SELECT CAST(SERVERPROPERTY('ServerName') AS nvarchar(256)) AS server_name,
       CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)) AS product_version,
       CAST(SERVERPROPERTY('ProductLevel') AS nvarchar(128)) AS product_level,
       CAST(SERVERPROPERTY('ProductUpdateLevel') AS nvarchar(128)) AS product_update_level,
       CAST(SERVERPROPERTY('Edition') AS nvarchar(128)) AS edition,
       CAST(SERVERPROPERTY('EngineEdition') AS int) AS engine_edition,
       CAST(SERVERPROPERTY('Collation') AS nvarchar(128)) AS collation_name;

IF CAST(SERVERPROPERTY('EngineEdition') AS int) = 5
    SELECT CAST(NULL AS nvarchar(128)) AS name, CAST(NULL AS nvarchar(100)) AS value_in_use WHERE 1 = 0;
ELSE
    EXEC sys.sp_executesql N'SELECT name, CONVERT(nvarchar(100), value_in_use) AS value_in_use
FROM sys.configurations
WHERE name IN (N''max server memory (MB)'', N''min server memory (MB)'', N''max degree of parallelism'',
               N''cost threshold for parallelism'', N''optimize for ad hoc workloads'',
               N''backup compression default'', N''clr enabled'', N''clr strict security'',
               N''contained database authentication'', N''cross db ownership chaining'',
               N''remote admin connections'', N''xp_cmdshell'', N''Database Mail XPs'',
               N''Ad Hoc Distributed Queries'')
ORDER BY name;';
