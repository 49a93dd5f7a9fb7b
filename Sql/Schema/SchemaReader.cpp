// The two batches of a schema read, walked strictly in order over one
// connection.

#include "Sql/Schema/SchemaReader.h"

#include "Sql/ReaderText.h"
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
ServerInfo ReadServerRow(const SqlDataReader& reader, const QString& dataSource) {
    ServerInfo server;
    server.Name = reader.IsDBNull(0) ? dataSource : reader.GetString(0);
    server.ProductVersion = TextOrEmpty(reader, 1);
    server.ProductLevel = OptionalText(reader, 2);
    server.UpdateLevel = OptionalText(reader, 3);
    server.Edition = OptionalText(reader, 4);
    server.EngineEdition = reader.IsDBNull(5) ? 0 : reader.GetInt32(5);
    server.Collation = OptionalText(reader, 6);
    return server;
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
    const auto handlers = RowHandlers(*reader, catalog);
    ReadRows(*reader, handlers[0], stop);
    for (int i = 1; i < ResultSetCount; ++i)
        ReadNext(*reader, handlers[size_t(i)], stop);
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
        if (!reader->Read(stop))
            return std::nullopt;
        ServerInfo server = ReadServerRow(*reader, connection.DataSource());
        std::vector<ServerSetting> settings;
        ReadNext(
            *reader,
            [&] {
                settings.push_back(ServerSetting{reader->GetString(0), TextOrEmpty(*reader, 1)});
            },
            stop);
        server.Settings = std::move(settings);
        reader->Close(stop);
        return server;
    } catch (const Platform::Tds::TdsException&) {
        return std::nullopt;
    } catch (const InvalidOperationException&) {
        return std::nullopt;
    }
}

void SchemaReader::ReadRows(SqlDataReader& reader, const RowHandler& handler, std::stop_token stop) {
    while (reader.Read(stop))
        handler();
}

void SchemaReader::ReadNext(SqlDataReader& reader, const RowHandler& handler, std::stop_token stop) {
    if (!reader.NextResult(stop))
        throw InvalidOperationException(QStringLiteral("The catalog query returned fewer result sets than expected."));
    ReadRows(reader, handler, stop);
}

}  // namespace Vantrel::Sql::Schema
