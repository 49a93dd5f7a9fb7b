// The scramble runner's keyed-batch path end to end against the loopback TDS
// peer: a five-column table (an identity key and four columns scrambled with
// Fake, Mask, Shuffle and Noise) is read in batches of 5,000, its new values
// made, bulk-copied into the work table and written back, in rows per second;
// beside it the per-row UPDATE a user would write instead (the same reads and
// values, then one parameterised UPDATE per row). The peer serves the table
// from its key alone, so memory stays with the engine.
//
// Counters: rows_per_second; peer_cpu (the peer thread's CPU time as a share
// of the run's wall time, so a figure near 1 would mean the peer is the
// bottleneck); engine_cpu (the rest of the process); rss_growth_mb (the
// largest resident size seen during the run minus the size after its first
// batch, which stays flat as the row count grows).
//
//   bench_runner [--rows=N] [benchmark options]     (N defaults to 1000000)

#include "Platform/Tds/SecureString.h"
#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlConnection.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/ScrambleReader.h"
#include "Veilwork/ScrambleRunner.h"
#include "Veilwork/ScrambleStatements.h"
#include "Veilwork/ScrambleValues.h"
#include "tests/support/SchemaFixture.h"
#include "tests/support/fixtures/TestCertificates.h"
#include "tests/support/tds-peer/TdsPeer.h"

#include <benchmark/benchmark.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

using namespace Vantrel;
using namespace Vantrel::Veilwork;
using Platform::Decimal;
using Platform::RowValue;
namespace Peer = Vantrel::Testing::TdsPeer;
namespace Fixture = Vantrel::Testing::SchemaFixture;

namespace {

int64_t RowCount = 1'000'000;
constexpr int32_t BatchSize = 5000;
const QString Password = QStringLiteral("Bench-1");
const Platform::DateTime Now(2026, 5, 1);

double KeyedRate = 0, UpdateRate = 0;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

Peer::Column Col(const char* name, Peer::SqlType type, int length = 0) {
    Peer::Column c;
    c.Name = QString::fromLatin1(name);
    c.Type = type;
    c.Length = length;
    return c;
}

std::vector<Peer::Column> Columns() {
    auto id = Col("Id", Peer::SqlType::Int);
    id.Nullable = false;
    id.Identity = true;
    auto amount = Col("Amount", Peer::SqlType::Decimal);
    amount.Precision = 12;
    amount.Scale = 2;
    return {id, Col("Email", Peer::SqlType::NVarChar, 200), Col("Phone", Peer::SqlType::VarChar, 30),
            Col("Name", Peer::SqlType::NVarChar, 100), amount};
}

std::vector<RowValue> RowOf(int32_t id) {
    const QString number = QString::number(id);
    return {id, QStringLiteral("person") + number + QStringLiteral("@example.com"),
            QStringLiteral("+1 555 ") + QString::number(1000 + id % 9000), QStringLiteral("Person ") + number,
            Decimal::FromParts(false, uint32_t(id % 100000) * 7u, 0, 0, 2)};
}

// The table as the schema model and the choices see it.
Sql::Schema::DatabaseSchema Schema() {
    return Fixture::Database(
        {Fixture::Table(QStringLiteral("dbo.People"),
                        {Fixture::IdentityColumn(QStringLiteral("Id")),
                         Fixture::Column(QStringLiteral("Email"), QStringLiteral("nvarchar(200)")),
                         Fixture::Column(QStringLiteral("Phone"), QStringLiteral("varchar(30)")),
                         Fixture::Column(QStringLiteral("Name"), QStringLiteral("nvarchar(100)")),
                         Fixture::Column(QStringLiteral("Amount"), QStringLiteral("decimal(12,2)"))},
                        {Fixture::PrimaryKey({QStringLiteral("Id")})})});
}

ScrambleOptions Choices() {
    auto rule = [](ScrambleRule r, std::optional<QString> generator = std::nullopt) {
        ColumnScramble c;
        c.Rule = r;
        c.Generator = std::move(generator);
        return c;
    };
    ScrambleOptions options;
    options.Tables = NameMap<std::optional<TableScramble>>{
        {QStringLiteral("dbo.People"), TableScramble{NameMap<ColumnScramble>{
                                           {QStringLiteral("Email"), rule(ScrambleRule::Fake, QStringLiteral("email"))},
                                           {QStringLiteral("Phone"), rule(ScrambleRule::Mask)},
                                           {QStringLiteral("Name"), rule(ScrambleRule::Shuffle)},
                                           {QStringLiteral("Amount"), rule(ScrambleRule::Noise)}}}}};
    options.Seed = 42;
    options.BatchSize = BatchSize;
    return options;
}

// A peer that serves dbo.People (rows 1..count) from the key alone, takes the
// work table's bulk loads and the per-row updates, and keeps no log.
class Server {
public:
    Server() {
        certs_ =
            Testing::MakeSelfSignedCertificate(dir_.filePath(QStringLiteral("certs")), QStringLiteral("localhost"));
        Peer::Options options;
        options.CertificateFile = certs_.CertificateFile;
        options.KeyFile = certs_.KeyFile;
        options.RequireEncryption = true;
        options.Logins = {{QStringLiteral("sa"), Password}};
        peer_ = std::make_unique<Peer::Peer>(options);
        peer_->SetHandler([this](const Peer::Request& r) { return Handle(r); });
        peer_->Start();
    }

    std::unique_ptr<Platform::Tds::SqlConnection> Open() {
        auto c = std::make_unique<Platform::Tds::SqlConnection>(
            QStringLiteral("Data Source=localhost,%1;Initial Catalog=Bench;TrustServerCertificate=True;Packet "
                           "Size=32767")
                .arg(peer_->Port()));
        auto secret = std::make_shared<Platform::Tds::SecureString>(Password);
        secret->MakeReadOnly();
        c->SetCredential(Platform::Tds::SqlCredential(QStringLiteral("sa"), secret));
        c->Open({});
        return c;
    }

    void Reset(int64_t count) {
        count_ = count;
        loaded_ = 0;
        updated_ = 0;
        firstCpu_ = -1;
    }
    double PeerCpu() const { return lastCpu_ - firstCpu_; }
    int64_t Loaded() const { return loaded_; }
    int64_t Updated() const { return updated_; }

private:
    Peer::Reply Handle(const Peer::Request& r) {
        const double cpu = ThreadCpuSeconds();
        if (firstCpu_ < 0)
            firstCpu_ = cpu;
        Peer::Reply reply = Answer(r);
        peer_->ClearLog();
        lastCpu_ = ThreadCpuSeconds();
        return reply;
    }

    static const RowValue* Param(const Peer::Request& r, const char* name) {
        for (const auto& p : r.Parameters)
            if (p.Name == QLatin1String(name))
                return &p.Value;
        return nullptr;
    }

    Peer::Reply Answer(const Peer::Request& r) {
        if (r.Kind == Peer::RequestKind::BulkLoad) {
            loaded_ += int64_t(r.BulkRows.size());
            return Peer::Reply().Count(int64_t(r.BulkRows.size()));
        }
        if (r.Sql.startsWith(QStringLiteral("SELECT TOP (@rows)"))) {
            const int32_t rows = std::get<int32_t>(*Param(r, "@rows"));
            const RowValue* after = Param(r, "@k0");
            const int64_t from = after ? std::get<int32_t>(*after) + 1 : 1;
            Peer::ResultSet set;
            set.Columns = Columns();
            for (int64_t id = from; id <= count_ && id < from + rows; ++id)
                set.Rows.push_back(RowOf(int32_t(id)));
            return Peer::Reply().Rows(std::move(set));
        }
        if (r.Sql == QStringLiteral("SELECT TOP 0 * FROM #scramble;")) {
            Peer::ResultSet shape;
            shape.Columns = Columns();
            return Peer::Reply().Rows(std::move(shape));
        }
        if (r.Sql.startsWith(QStringLiteral("UPDATE t SET"))) {
            // The write-back finds every row loaded into the work table.
            Peer::ResultSet count;
            count.Columns = {Col("", Peer::SqlType::BigInt)};
            count.Rows = {{int64_t(loaded_)}};
            return Peer::Reply().Rows(std::move(count));
        }
        if (r.Sql.startsWith(QStringLiteral("UPDATE [dbo].[People] SET [Email] = @v0"))) {
            ++updated_;
            return Peer::Reply().Count(1);
        }
        return Peer::Reply();  // settings, work table, INSERT BULK, drop, transactions
    }

    QTemporaryDir dir_;
    Testing::CertificateFiles certs_;
    std::unique_ptr<Peer::Peer> peer_;
    std::atomic<int64_t> count_{0}, loaded_{0}, updated_{0};
    std::atomic<double> firstCpu_{-1}, lastCpu_{0};
};

Server& TheServer() {
    static Server server;
    return server;
}

struct Measure {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double cpu = ProcessCpuSeconds();
    // The resident size once the first batch is done (the locale data and the
    // connection's buffers are loaded by then), and the largest seen after it.
    double rss = -1;
    double peakRss = 0;

    void Sample() {
        const double now = ResidentMb();
        if (rss < 0)
            rss = now;
        peakRss = std::max(peakRss, now);
    }

    void Report(benchmark::State& state, int64_t rows, double peerCpu) {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double process = ProcessCpuSeconds() - cpu;
        state.SetIterationTime(wall);
        state.counters["rows_per_second"] = double(rows) / wall;
        state.counters["peer_cpu"] = peerCpu / wall;
        state.counters["engine_cpu"] = (process - peerCpu) / wall;
        state.counters["rss_growth_mb"] = peakRss - rss;
    }
};

void BM_KeyedBatches(benchmark::State& state) {
    const int64_t rows = state.range(0);
    Server& server = TheServer();
    const auto schema = Schema();
    const auto options = Choices();
    const auto plan = ScramblePlanner::Plan(schema, options, Now);
    for (auto _ : state) {
        auto connection = server.Open();
        server.Reset(rows);
        Measure measure;
        const auto done = ScrambleRunner::Run(*connection, schema, plan, options, *options.Seed, Now,
                                              [&](const QString&) { measure.Sample(); }, {});
        measure.Sample();
        if (done.size() != 1 || done[0].Rows != rows || server.Loaded() != rows)
            state.SkipWithError("not every row was scrambled");
        measure.Report(state, rows, server.PeerCpu());
        KeyedRate = state.counters["rows_per_second"];
    }
}

// The same reads and values, then one parameterised UPDATE per row.
void BM_PerRowUpdate(benchmark::State& state) {
    const int64_t rows = state.range(0);
    Server& server = TheServer();
    const auto schema = Schema();
    const auto options = Choices();
    const auto plan = ScramblePlanner::Plan(schema, options, Now);
    const TablePlan& table = plan.Tables[0];
    const auto columns = ScrambleStatements::PerRow(table);
    for (auto _ : state) {
        auto connection = server.Open();
        server.Reset(rows);
        Measure measure;
        ScrambleValues values(*options.Seed, QStringLiteral("en"), Now);
        auto transaction = connection->BeginTransaction({});
        std::optional<ScrambleRow> start;
        for (int32_t batchNumber = 0;; ++batchNumber) {
            const ScrambleBatch batch =
                ScrambleReader::Read(*connection, transaction.get(), table, columns, start, BatchSize, {});
            if (batch.empty())
                break;
            const auto fresh = ScrambleBatchValues(batch, table, columns, values, batchNumber, nullptr);
            for (size_t j = 0; j < batch.size(); ++j) {
                Platform::Tds::SqlCommand update(*connection,
                                                 QStringLiteral("UPDATE [dbo].[People] SET [Email] = @v0, [Phone] = "
                                                                "@v1, [Name] = @v2, [Amount] = @v3 WHERE [Id] = @k0;"),
                                                 transaction.get());
                update.CommandTimeout = 0;
                for (size_t c = 0; c < fresh[j].size(); ++c)
                    update.AddWithValue(QStringLiteral("@v") + QString::number(c), fresh[j][c]);
                update.AddWithValue(QStringLiteral("@k0"), batch[j][0]);
                update.ExecuteNonQuery({});
            }
            start = ScrambleRow{batch.back()[0]};
            measure.Sample();
        }
        transaction->Commit({});
        if (server.Updated() != rows)
            state.SkipWithError("not every row was updated");
        measure.Report(state, rows, server.PeerCpu());
        UpdateRate = state.counters["rows_per_second"];
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) {
            RowCount = std::max<int64_t>(BatchSize, std::atoll(argv[i] + 7));
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * size_t(argc - i));
            --argc;
            --i;
        }
    }
    // The keyed path at a tenth and at the full count (memory must not grow
    // with it), the per-row baseline on fewer rows: its rate does not depend
    // on the count, and a million round trips take minutes.
    benchmark::RegisterBenchmark("Runner/KeyedBatches", BM_KeyedBatches)
        ->Arg(RowCount / 10)
        ->Arg(RowCount)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Runner/PerRowUpdate", BM_PerRowUpdate)
        ->Arg(std::max<int64_t>(BatchSize, RowCount / 20))
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (KeyedRate > 0 && UpdateRate > 0)
        std::printf("\nkeyed batches / per-row UPDATE: %.1fx (%.0f vs %.0f rows per second)\n", KeyedRate / UpdateRate,
                    KeyedRate, UpdateRate);
    return 0;
}
