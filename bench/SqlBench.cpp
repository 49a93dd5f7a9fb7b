// Reading a large schema: assembling 2,000 tables and 100,000 columns from
// their catalog rows, and reading the same database through the loopback TDS
// peer end to end (both batches, the 24 result sets, the row handlers and the
// assembly). No other tool here builds a schema model, so there is no
// side-by-side.
//
//   bench_sql [--tables=N] [--columns=N] [benchmark options]   (2000 tables of 50 columns)

#include "Sql/Schema/SchemaCatalog.h"
#include "Sql/Schema/SchemaReader.h"
#include "tests/support/catalog/CatalogFixture.h"
#include "tests/support/fixtures/TestCertificates.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstring>

using namespace Vantrel::Sql::Schema;
namespace Peer = Vantrel::Testing::TdsPeer;
using Catalog = SchemaReader::Catalog;

namespace {

int Tables = 2000;
int ColumnsPerTable = 50;

const Vantrel::Platform::DateTime Created(2024, 1, 15, 9, 30, 0);

// The records the row readers hand to the catalog for the large database.
struct CatalogRows {
    std::vector<std::pair<int32_t, TableInfo>> Tables;
    std::vector<std::tuple<int32_t, int32_t, ColumnInfo>> Columns;
    std::vector<std::tuple<int32_t, int32_t, IndexInfo, IndexColumn>> Keys;
    std::vector<std::tuple<int32_t, int32_t, ForeignKeyInfo>> ForeignKeys;
    std::vector<std::pair<int32_t, QString>> Descriptions;

    CatalogRows() {
        const QString dbo = QStringLiteral("dbo");
        for (int t = 0; t < ::Tables; ++t) {
            const int32_t id = 100000 + t;
            const QString name = QStringLiteral("T%1").arg(t + 1, 4, 10, QLatin1Char('0'));
            TableInfo table;
            table.Schema = dbo;
            table.Name = name;
            table.Created = Created;
            table.Modified = Created;
            table.FileGroup = QStringLiteral("PRIMARY");
            table.TemporalType = QStringLiteral("NON_TEMPORAL_TABLE");
            Tables.emplace_back(id, std::move(table));
            for (int c = 1; c <= ColumnsPerTable; ++c) {
                ColumnInfo column;
                column.Name = QStringLiteral("Column%1").arg(c);
                column.Type = c == 1 ? QStringLiteral("int") : QStringLiteral("nvarchar(100)");
                column.Nullable = c != 1;
                column.IsIdentity = c == 1;
                column.Collation = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
                Columns.emplace_back(id, c, std::move(column));
            }
            IndexInfo key;
            key.Name = QStringLiteral("PK_") + name;
            key.Type = QStringLiteral("CLUSTERED");
            key.IsUnique = true;
            key.IsPrimaryKey = true;
            Keys.emplace_back(id, 1, std::move(key), IndexColumn{QStringLiteral("Column1"), false, false});
            if (t > 0) {
                ForeignKeyInfo foreignKey;
                foreignKey.Name = QStringLiteral("FK_") + name;
                foreignKey.ReferencedSchema = dbo;
                foreignKey.ReferencedTable = QStringLiteral("T%1").arg(t, 4, 10, QLatin1Char('0'));
                foreignKey.OnDelete = QStringLiteral("NO_ACTION");
                foreignKey.OnUpdate = QStringLiteral("NO_ACTION");
                ForeignKeys.emplace_back(500000 + t, id, std::move(foreignKey));
            }
            Descriptions.emplace_back(id, QStringLiteral("Table %1").arg(t + 1));
        }
    }
};

void BM_AssembleCatalogRows(benchmark::State& state) {
    static const CatalogRows rows;
    for (auto _ : state) {
        Catalog catalog;
        DatabaseProperties properties;
        properties.Collation = QStringLiteral("Latin1_General_CI_AS");
        properties.CompatibilityLevel = 160;
        properties.RecoveryModel = QStringLiteral("SIMPLE");
        properties.Created = Created;
        catalog.SetDatabase(QStringLiteral("Big"), std::move(properties));
        for (const auto& [id, table] : rows.Tables)
            catalog.AddTable(id, table);
        for (const auto& [table, id, column] : rows.Columns)
            catalog.AddColumn(table, id, column);
        for (const auto& [table, index, key, keyColumn] : rows.Keys) {
            catalog.AddIndex(table, index, key);
            catalog.AddIndexColumn(table, index, keyColumn);
        }
        for (const auto& [key, table, foreignKey] : rows.ForeignKeys) {
            catalog.AddForeignKey(key, table, foreignKey);
            catalog.AddForeignKeyColumn(key, QStringLiteral("Column2"), QStringLiteral("Column1"));
        }
        for (const auto& [id, text] : rows.Descriptions)
            catalog.AddExtendedProperty(PropertyClass::ObjectOrColumn, id, 0, QStringLiteral("MS_Description"), text);
        const DatabaseSchema schema = catalog.Build(QStringLiteral("localhost"));
        benchmark::DoNotOptimize(schema.Tables.size());
    }
    state.counters["columns/s"] =
        benchmark::Counter(double(Tables) * ColumnsPerTable * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadSchemaThroughThePeer(benchmark::State& state) {
    QTemporaryDir dir;
    const auto certificate =
        Vantrel::Testing::MakeSelfSignedCertificate(dir.filePath(QStringLiteral("certs")), QStringLiteral("localhost"));
    Peer::Options options;
    options.CertificateFile = certificate.CertificateFile;
    options.KeyFile = certificate.KeyFile;
    options.RequireEncryption = true;
    options.Logins = {{QStringLiteral("sa"), QStringLiteral("Bench-1")}};
    namespace Fixture = Vantrel::Testing::CatalogFixture;
    Peer::Peer peer(options, Fixture::Handler(Fixture::SalesServer(), Fixture::LargeCatalog(Tables, ColumnsPerTable)));
    peer.Start();

    Vantrel::Platform::Tds::SqlConnection connection(
        QStringLiteral("Data Source=localhost,%1;Initial Catalog=Big;Trust Server Certificate=True").arg(peer.Port()));
    auto password = std::make_shared<Vantrel::Platform::Tds::SecureString>(QStringLiteral("Bench-1"));
    password->MakeReadOnly();
    connection.SetCredential(Vantrel::Platform::Tds::SqlCredential(QStringLiteral("sa"), password));
    connection.Open({});
    for (auto _ : state) {
        const DatabaseSchema schema = SchemaReader::Read(connection, {});
        if (schema.Tables.Count() != Tables)
            state.SkipWithError("the schema read lost tables");
        peer.ClearLog();
    }
    state.counters["columns/s"] =
        benchmark::Counter(double(Tables) * ColumnsPerTable * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_AssembleCatalogRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSchemaThroughThePeer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tables=", 9) == 0)
            Tables = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--columns=", 10) == 0)
            ColumnsPerTable = std::atoi(argv[i] + 10);
        else
            rest.push_back(argv[i]);
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
