// Rows per second of the TDS client reading wide rows from the loopback peer
// and bulk-copying rows into it, next to FreeTDS's bsqldb and freebcp against
// the same peer. Prints the ratios at the end.
//
//   bench_tds [--rows=N] [benchmark options]     (N defaults to 1000000)

#include "Platform/Tds/SqlBulkCopy.h"
#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlConnection.h"
#include "tests/support/fixtures/TestCertificates.h"
#include "tests/support/tds-peer/TdsPeer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace Vantrel::Platform;
using namespace Vantrel::Platform::Tds;
namespace Peer = Vantrel::Testing::TdsPeer;

namespace {

int64_t RowCount = 1'000'000;

struct Results {
    double VantrelRead = 0, FreeTdsRead = 0, VantrelBulk = 0, FreeTdsBulk = 0;
} results;

Peer::Column Col(const char* name, Peer::SqlType type, int length = 0) {
    Peer::Column c;
    c.Name = QString::fromUtf8(name);
    c.Type = type;
    c.Length = length;
    return c;
}

// Types every FreeTDS tool understands.
std::vector<Peer::Column> WideColumns() {
    auto id = Col("id", Peer::SqlType::Int);
    id.Nullable = false;
    auto amount = Col("amount", Peer::SqlType::Decimal);
    amount.Precision = 18;
    amount.Scale = 2;
    return {id,
            Col("name", Peer::SqlType::NVarChar, 40),
            amount,
            Col("created", Peer::SqlType::DateTime),
            Col("big", Peer::SqlType::BigInt),
            Col("ratio", Peer::SqlType::Float),
            Col("code", Peer::SqlType::VarChar, 20),
            Col("flag", Peer::SqlType::Bit),
            Col("data", Peer::SqlType::VarBinary, 16),
            Col("note", Peer::SqlType::NVarChar, 100)};
}

std::vector<RowValue> WideRow(int64_t i) {
    return {int32_t(i),
            QStringLiteral("name %1").arg(i),
            Decimal::FromParts(false, uint32_t(i * 125), 0, 0, 2),
            DateTime(2020, 1, 1).AddSeconds(double(i % 86400)),
            int64_t(i) * 1'000'003,
            double(i) / 7.0,
            QStringLiteral("C%1").arg(i % 1000),
            bool(i & 1),
            QByteArray(16, char(i)),
            QStringLiteral("a note for row %1").arg(i)};
}

std::vector<Peer::Column> BulkColumns() {
    auto id = Col("id", Peer::SqlType::Int);
    id.Nullable = false;
    auto amount = Col("amount", Peer::SqlType::Decimal);
    amount.Precision = 18;
    amount.Scale = 2;
    return {id, Col("name", Peer::SqlType::NVarChar, 40), amount, Col("created", Peer::SqlType::DateTime)};
}

class GeneratedRows : public IDataReader {
public:
    explicit GeneratedRows(int64_t count) : count_(count) {}
    int FieldCount() const override { return 4; }
    QString GetName(int i) const override {
        static const char* names[] = {"id", "name", "amount", "created"};
        return QString::fromLatin1(names[i]);
    }
    bool Read() override { return ++at_ <= count_; }
    RowValue GetValue(int i) const override {
        switch (i) {
        case 0: return int32_t(at_);
        case 1: return QStringLiteral("name %1").arg(at_);
        case 2: return Decimal::FromParts(false, uint32_t(at_ * 125), 0, 0, 2);
        default: return DateTime(2020, 1, 1).AddSeconds(double(at_ % 86400));
        }
    }

private:
    int64_t count_;
    int64_t at_ = 0;
};

struct Environment {
    QTemporaryDir dir;
    Vantrel::Testing::CertificateFiles certs;
    QString password;
    std::shared_ptr<Peer::ResultSet> wide;
    std::unique_ptr<Peer::Peer> readPeer, bulkPeer;
    QString freetdsConf;
    QString bulkFile;

    Environment() {
        certs = Vantrel::Testing::MakeSelfSignedCertificate(dir.filePath(QStringLiteral("certs")),
                                                            QStringLiteral("localhost"));
        password = QStringLiteral("B-%1").arg(QRandomGenerator::system()->generate64(), 0, 36);
        wide = std::make_shared<Peer::ResultSet>();
        wide->Columns = WideColumns();
        wide->Rows.reserve(size_t(RowCount));
        for (int64_t i = 1; i <= RowCount; ++i)
            wide->Rows.push_back(WideRow(i));

        Peer::Options o;
        o.CertificateFile = certs.CertificateFile;
        o.KeyFile = certs.KeyFile;
        o.RequireEncryption = true;
        o.Logins = {{QStringLiteral("sa"), password}};
        auto wideSet = wide;
        readPeer =
            std::make_unique<Peer::Peer>(o, [wideSet](const Peer::Request&) { return Peer::Reply().Rows(*wideSet); });
        readPeer->Start();
        bulkPeer = std::make_unique<Peer::Peer>(o, [](const Peer::Request& r) {
            if (r.Kind == Peer::RequestKind::BulkLoad)
                return Peer::Reply().Count(int64_t(r.BulkRows.size()));
            if (r.Sql.contains(QLatin1String("insert bulk"), Qt::CaseInsensitive))
                return Peer::Reply();
            Peer::ResultSet shape;
            shape.Columns = BulkColumns();
            return Peer::Reply().Rows(shape);
        });
        bulkPeer->Start();

        freetdsConf = dir.filePath(QStringLiteral("freetds.conf"));
        QFile conf(freetdsConf);
        if (conf.open(QIODevice::WriteOnly))
            conf.write("[global]\n\ttds version = 7.4\n\tencryption = require\n\tclient charset = UTF-8\n");
        bulkFile = dir.filePath(QStringLiteral("bulk.txt"));
        QFile data(bulkFile);
        if (data.open(QIODevice::WriteOnly)) {
            GeneratedRows rows(RowCount);
            QByteArray line;
            while (rows.Read()) {
                line = QByteArray::number(std::get<int32_t>(rows.GetValue(0))) + '\t' +
                       std::get<QString>(rows.GetValue(1)).toUtf8() + '\t' +
                       std::get<Decimal>(rows.GetValue(2)).ToString().toUtf8() + '\t' +
                       std::get<DateTime>(rows.GetValue(3)).ToString(u"yyyy-MM-dd HH:mm:ss").toUtf8() + '\n';
                data.write(line);
            }
        }
    }

    std::unique_ptr<SqlConnection> Connect(uint16_t port) {
        auto c = std::make_unique<SqlConnection>(
            QStringLiteral("Data Source=localhost,%1;Initial Catalog=master;Application Name=Vantrel;Trust Server "
                           "Certificate=True")
                .arg(port));
        auto secret = std::make_shared<SecureString>(password);
        secret->MakeReadOnly();
        c->SetCredential(SqlCredential(QStringLiteral("sa"), secret));
        c->Open({});
        return c;
    }

    // Runs a FreeTDS tool; the time it took in seconds, or a negative value
    // when it failed.
    double RunFreeTds(const QString& program, const QStringList& arguments, const QString& input = {}) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            return -1;
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FREETDSCONF"), freetdsConf);
        env.insert(QStringLiteral("TDSVER"), QStringLiteral("7.4"));
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        if (!input.isEmpty())
            p.setStandardInputFile(input);
        auto start = std::chrono::steady_clock::now();
        p.start(program, arguments);
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
            return -1;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

Environment& Env() {
    static Environment env;
    return env;
}

void BM_Vantrel_ReadWideRows(benchmark::State& state) {
    auto& env = Env();
    auto c = env.Connect(env.readPeer->Port());
    int64_t total = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        SqlCommand cmd(*c, QStringLiteral("SELECT * FROM wide"));
        cmd.CommandTimeout = 0;
        auto r = cmd.ExecuteReader({});
        const int fields = r->FieldCount();
        while (r->Read({})) {
            for (int i = 0; i < fields; ++i)
                benchmark::DoNotOptimize(r->GetValue(i));
            ++total;
        }
        r->Close();
        env.readPeer->ClearLog();
    }
    state.counters["rows/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    results.VantrelRead =
        double(total) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FreeTds_bsqldb_ReadWideRows(benchmark::State& state) {
    auto& env = Env();
    QString query = env.dir.filePath(QStringLiteral("query.sql"));
    QFile q(query);
    if (q.open(QIODevice::WriteOnly))
        q.write("SELECT * FROM wide\n");
    q.close();
    double seconds = 0;
    for (auto _ : state) {
        double s = env.RunFreeTds(
            QStringLiteral("bsqldb"),
            {QStringLiteral("-S"), QStringLiteral("localhost:%1").arg(env.readPeer->Port()), QStringLiteral("-U"),
             QStringLiteral("sa"), QStringLiteral("-P"), env.password, QStringLiteral("-i"), query});
        if (s < 0) {
            state.SkipWithError("bsqldb is missing or failed");
            return;
        }
        seconds += s;
        state.SetIterationTime(s);
        env.readPeer->ClearLog();
    }
    const double rate = double(RowCount) * double(state.iterations()) / seconds;
    state.counters["rows/s"] = rate;
    results.FreeTdsRead = rate;
}

void BM_Vantrel_BulkCopy(benchmark::State& state) {
    auto& env = Env();
    auto c = env.Connect(env.bulkPeer->Port());
    int64_t total = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto tx = c->BeginTransaction({});
        GeneratedRows rows(RowCount);
        SqlBulkCopy bulk(*c, SqlBulkCopyOptions::KeepIdentity | SqlBulkCopyOptions::KeepNulls, tx.get());
        bulk.DestinationTableName = QStringLiteral("#bulk");
        total += bulk.WriteToServer(rows, {});
        tx->Commit({});
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        env.bulkPeer->ClearLog();
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    results.VantrelBulk = double(total) / seconds;
}

void BM_FreeTds_freebcp_BulkCopy(benchmark::State& state) {
    auto& env = Env();
    double seconds = 0;
    for (auto _ : state) {
        double s = env.RunFreeTds(
            QStringLiteral("freebcp"),
            {QStringLiteral("#bulk"), QStringLiteral("in"), env.bulkFile, QStringLiteral("-c"), QStringLiteral("-S"),
             QStringLiteral("localhost:%1").arg(env.bulkPeer->Port()), QStringLiteral("-U"), QStringLiteral("sa"),
             QStringLiteral("-P"), env.password, QStringLiteral("-b"), QString::number(RowCount)});
        if (s < 0) {
            state.SkipWithError("freebcp is missing or failed");
            return;
        }
        seconds += s;
        state.SetIterationTime(s);
        env.bulkPeer->ClearLog();
    }
    const double rate = double(RowCount) * double(state.iterations()) / seconds;
    state.counters["rows/s"] = rate;
    results.FreeTdsBulk = rate;
}

void PrintRatio(const char* what, double ours, double theirs, const char* tool) {
    if (ours <= 0 || theirs <= 0) {
        std::printf("%s: no comparison (%s did not run)\n", what, tool);
        return;
    }
    std::printf("%s: Vantrel %.0f rows/s, FreeTDS %s %.0f rows/s, ratio %.2f\n", what, ours, tool, theirs,
                ours / theirs);
}

}  // namespace

BENCHMARK(BM_Vantrel_ReadWideRows)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FreeTds_bsqldb_ReadWideRows)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_Vantrel_BulkCopy)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FreeTds_freebcp_BulkCopy)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            RowCount = std::max<int64_t>(1, std::atoll(argv[i] + 7));
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%lld rows\n", static_cast<long long>(RowCount));
    PrintRatio("read wide rows", results.VantrelRead, results.FreeTdsRead, "bsqldb");
    PrintRatio("bulk copy", results.VantrelBulk, results.FreeTdsBulk, "freebcp");
    return 0;
}
