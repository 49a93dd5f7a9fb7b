// The two batches of a schema read, walked strictly in order over one
// connection.

#include "Sql/Schema/SchemaReader.h"

#include "Sql/Schema/CatalogRow.h"
#include "Sql/Schema/SchemaCatalog.h"
#include "Sql/SqlFailures.h"

#include <QFile>

namespace Vantrel::Sql::Schema {

using Platform::Tds::SqlCommand;
using Platform::Tds::SqlConnection;
using Platform::Tds::SqlDataReader;

namespace {

QString Resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("A SQL resource of the schema reader is missing from the build.");
    return QString::fromUtf8(file.readAll());
}

int Seconds(std::chrono::seconds timeout) { return int(timeout.count()); }

// The server batch's first result set, read into a ServerInfo without settings.
ServerInfo ReadServerRow(const CatalogRow& r, const QString& dataSource) {
    ServerInfo server;
    server.Name = r.OptionalText(u"server_name").value_or(dataSource);
    server.ProductVersion = r.TextOrEmpty(u"product_version");
    server.ProductLevel = r.OptionalText(u"product_level");
    server.UpdateLevel = r.OptionalText(u"product_update_level");
    server.Edition = r.OptionalText(u"edition");
    server.EngineEdition = r.OptionalInt32(u"engine_edition").value_or(0);
    server.Collation = r.OptionalText(u"collation_name");
    return server;
}

// Moves to the next result set; InvalidOperationException when there is none.
void NextResult(SqlDataReader& reader, std::stop_token stop) {
    if (!reader.NextResult(stop))
        throw InvalidOperationException(QStringLiteral("The catalog query returned fewer result sets than expected."));
}

// Reads every row of the reader's current result set, `what` by name, with `read`.
template <class Read>
void ReadRows(SqlDataReader& reader, QStringView what, Read read, std::stop_token stop) {
    CatalogRow row(reader, what);
    while (reader.Read(stop)) {
        row.Begin();
        read(row);
    }
}

}  // namespace

const QString& SchemaReader::ServerBatch() {
    static const QString text = Resource(QStringLiteral(":/Vantrel/Sql/Schema/ServerBatch.sql"));
    return text;
}

const QString& SchemaReader::CatalogBatch() {
    static const QString text = Resource(QStringLiteral(":/Vantrel/Sql/Schema/CatalogBatch.sql"));
    return text;
}

DatabaseSchema SchemaReader::Read(SqlConnection& connection, std::stop_token stop) {
    return Read(connection, CommandTimeout, std::move(stop));
}

DatabaseSchema SchemaReader::Read(SqlConnection& connection, std::chrono::seconds commandTimeout,
                                  std::stop_token stop) {
    std::optional<ServerInfo> server = ReadServer(connection, commandTimeout, stop);

    SqlCommand command(connection, CatalogBatch());
    command.CommandTimeout = Seconds(commandTimeout);
    std::unique_ptr<SqlDataReader> reader = command.ExecuteReader(stop);
    Catalog catalog;
    for (int i = 0; i < CatalogSetCount; ++i) {
        const auto set = static_cast<CatalogSet>(i);
        if (i > 0)
            NextResult(*reader, stop);
        const CatalogRowReader read = RowReaderOf(set);
        ReadRows(
            *reader, CatalogSetName(set), [&](const CatalogRow& row) { read(row, catalog); }, stop);
    }
    // Result sets after the last one are not asked for; closing the reader
    // reads what is left of the reply.
    reader.reset();

    DatabaseSchema schema = catalog.Build(connection.DataSource());
    schema.ServerInfo = std::move(server);
    return schema;
}

std::optional<ServerInfo> SchemaReader::ReadServer(SqlConnection& connection, std::chrono::seconds commandTimeout,
                                                   std::stop_token stop) {
    try {
        SqlCommand command(connection, ServerBatch());
        command.CommandTimeout = Seconds(commandTimeout);
        std::unique_ptr<SqlDataReader> reader = command.ExecuteReader(stop);
        std::optional<ServerInfo> server;
        ReadRows(
            *reader, u"server properties",
            [&](const CatalogRow& row) {
                if (!server)
                    server = ReadServerRow(row, connection.DataSource());
            },
            stop);
        if (!server)
            return std::nullopt;
        std::vector<ServerSetting> settings;
        NextResult(*reader, stop);
        ReadRows(
            *reader, u"server settings",
            [&](const CatalogRow& row) {
                settings.push_back(ServerSetting{row.Text(u"name"), row.TextOrEmpty(u"value_in_use")});
            },
            stop);
        server->Settings = std::move(settings);
        reader->Close(stop);
        return server;
    } catch (const Platform::Tds::TdsException&) {
        return std::nullopt;
    } catch (const InvalidOperationException&) {
        return std::nullopt;
    }
}

}  // namespace Vantrel::Sql::Schema
