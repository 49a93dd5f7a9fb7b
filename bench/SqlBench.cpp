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

// The rows the handlers hand to the catalog for the large database.
struct CatalogRows {
    std::vector<std::pair<int32_t, SchemaReader::TableRow>> Tables;
    std::vector<std::tuple<int32_t, int32_t, SchemaReader::ColumnRow>> Columns;
    std::vector<std::tuple<int32_t, int32_t, SchemaReader::IndexRow, IndexColumn>> Keys;
    std::vector<std::tuple<int32_t, int32_t, SchemaReader::ForeignKeyRow>> ForeignKeys;
    std::vector<std::pair<int32_t, QString>> Descriptions;

    CatalogRows() {
        const QString dbo = QStringLiteral("dbo");
        for (int t = 0; t < ::Tables; ++t) {
            const int32_t id = 100000 + t;
            const QString name = QStringLiteral("T%1").arg(t + 1, 4, 10, QLatin1Char('0'));
            Tables.emplace_back(id, SchemaReader::TableRow{dbo,
                                                           name,
                                                           TableKind::Table,
                                                           Created,
                                                           Created,
                                                           QStringLiteral("PRIMARY"),
                                                           false,
                                                           QStringLiteral("NON_TEMPORAL_TABLE"),
                                                           {},
                                                           {}});
            for (int c = 1; c <= ColumnsPerTable; ++c) {
                SchemaReader::ColumnRow row;
                row.Name = QStringLiteral("Column%1").arg(c);
                row.Type = c == 1 ? QStringLiteral("int") : QStringLiteral("nvarchar(100)");
                row.Nullable = c != 1;
                row.IsIdentity = c == 1;
                row.Collation = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
                Columns.emplace_back(id, c, std::move(row));
            }
            Keys.emplace_back(
                id, 1,
                SchemaReader::IndexRow{
                    QStringLiteral("PK_") + name, QStringLiteral("CLUSTERED"), true, true, false, false, {}},
                IndexColumn{QStringLiteral("Column1"), false, false});
            if (t > 0)
                ForeignKeys.emplace_back(
                    500000 + t, id,
                    SchemaReader::ForeignKeyRow{
                        QStringLiteral("FK_") + name, dbo, QStringLiteral("T%1").arg(t, 4, 10, QLatin1Char('0')),
                        QStringLiteral("NO_ACTION"), QStringLiteral("NO_ACTION"), false, false});
            Descriptions.emplace_back(id, QStringLiteral("Table %1").arg(t + 1));
        }
    }
};

void BM_AssembleCatalogRows(benchmark::State& state) {
    static const CatalogRows rows;
    for (auto _ : state) {
        Catalog catalog;
        catalog.Database = SchemaReader::DatabaseRow{QStringLiteral("Big"),
                                                     QStringLiteral("Latin1_General_CI_AS"),
                                                     160,
                                                     QStringLiteral("SIMPLE"),
                                                     Created,
                                                     {},
                                                     {},
                                                     {}};
        for (const auto& [id, row] : rows.Tables) {
            catalog.Tables.insert_or_assign(id, row);
            catalog.TableIds.push_back(id);
        }
        for (const auto& [table, column, row] : rows.Columns)
            catalog.AddColumn(table, column, row);
        for (const auto& [table, index, row, key] : rows.Keys) {
            catalog.AddIndex(table, index, row);
            catalog.AddIndexColumn(table, index, key);
        }
        for (const auto& [key, table, row] : rows.ForeignKeys) {
            catalog.AddForeignKey(key, table, row);
            catalog.AddForeignKeyColumn(key, QStringLiteral("Column2"), QStringLiteral("Column1"));
        }
        for (const auto& [id, text] : rows.Descriptions)
            catalog.AddExtendedProperty(1, id, 0, QStringLiteral("MS_Description"), text);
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
