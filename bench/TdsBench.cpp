// The TDS client beside FreeTDS, both against the same loopback peer over TLS:
//
//   ReadWideRows  SELECT of N ten-column rows (int, nvarchar, decimal,
//                 datetime, bigint, float, varchar, bit, varbinary, nvarchar),
//                 every value read: SqlDataReader::GetValue here, db-lib
//                 reading into bound variables (dbbind) in bench_freetds.
//   BulkCopy      N four-column rows (int, nvarchar(40), decimal(18,2),
//                 datetime) from memory into #bulk: SqlBulkCopy here, bcp from
//                 memory (bcp_bind, bcp_sendrow) in bench_freetds.
//
// The peer sends the wide rows from tokens encoded once at start-up and only
// checks and counts the bulk rows, so that it is not the bottleneck; its share
// of a processor during each run is printed (near 1 would mean the figure is
// the peer's). Connecting is left out of the times on both sides, and both use
// the same packet size. Each benchmark runs both sides once to warm up, then
// --runs rounds, alternating which side goes first, and reports the median of
// the runs with the lowest and the highest beside it: rows per second of wall
// time, rows per second of the client's processor time (this thread here; the
// bench_freetds process there), and the ratio of the two sides, taken round
// by round.
//
//   bench_tds [--rows=N] [--runs=K] [--packet-size=S] [benchmark options]
//   (N defaults to 1000000, K to 5, S to 8000)
// With VANTREL_BENCH_EACH_RUN set, each of this client's runs is also printed
// to standard error.
//
// bench_freetds is built when FreeTDS's development files (freetds-dev) are
// installed; without it only this client's figures are printed.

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
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace Vantrel::Platform;
using namespace Vantrel::Platform::Tds;
namespace Peer = Vantrel::Testing::TdsPeer;

namespace {

int64_t RowCount = 1'000'000;
int Runs = 5;
int PacketSize = 8000;

#ifdef VANTREL_FREETDS_BENCH
const QString FreeTdsProgram = QStringLiteral(VANTREL_FREETDS_BENCH);
#else
const QString FreeTdsProgram;
#endif

// The peer's threads run on the last processor this program may use and the
// clients (this thread, and bench_freetds, which inherits it) on the first,
// so that the peer never takes the processor of the client it serves and both
// clients run on the same processor: on a virtual machine, processors differ
// in speed from one to the next and from one minute to the next, and a client
// left to wander measures the machine rather than itself. False when there are
// too few processors.
bool SeparatePeerFromClients(cpu_set_t& clients) {
    cpu_set_t all;
    CPU_ZERO(&all);
    if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 3)
        return false;
    int first = -1, last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            if (first < 0)
                first = cpu;
            last = cpu;
        }
    cpu_set_t peer;
    CPU_ZERO(&peer);
    CPU_SET(last, &peer);
    CPU_ZERO(&clients);
    CPU_SET(first, &clients);
    return sched_setaffinity(0, sizeof peer, &peer) == 0;  // threads the peers start inherit it
}

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

Peer::Column Col(const char* name, Peer::SqlType type, int length = 0) {
    Peer::Column c;
    c.Name = QString::fromUtf8(name);
    c.Type = type;
    c.Length = length;
    return c;
}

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

const int64_t Start2020 = DateTime(2020, 1, 1).Ticks();

std::vector<RowValue> WideRow(int64_t i) {
    return {int32_t(i),
            QStringLiteral("name %1").arg(i),
            Decimal::FromParts(false, uint32_t(i * 125), 0, 0, 2),
            DateTime(Start2020 + (i % 86400) * TimeSpan::TicksPerSecond),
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

// The bulk rows from memory: the names made beforehand (as bench_freetds
// makes them), the other values from the row number.
class MemoryRows : public IDataReader {
public:
    explicit MemoryRows(const std::vector<QString>& names) : names_(names) {}
    int FieldCount() const override { return 4; }
    QString GetName(int i) const override {
        static const char* const names[] = {"id", "name", "amount", "created"};
        return QString::fromLatin1(names[i]);
    }
    bool Read() override { return ++at_ <= int64_t(names_.size()); }
    RowValue GetValue(int i) const override {
        switch (i) {
        case 0: return int32_t(at_);
        case 1: return names_[size_t(at_ - 1)];
        case 2: return Decimal::FromParts(false, uint32_t(at_ * 125), 0, 0, 2);
        default: return DateTime(Start2020 + (at_ % 86400) * TimeSpan::TicksPerSecond);
        }
    }

private:
    const std::vector<QString>& names_;
    int64_t at_ = 0;
};

// One run of one side.
struct Sample {
    double Wall = 0;     // seconds
    double Cpu = 0;      // the client's processor seconds
    double PeerCpu = 0;  // the peer's processor seconds during the run
};

struct Environment {
    QTemporaryDir dir;
    Vantrel::Testing::CertificateFiles certs;
    QString password;
    std::unique_ptr<Peer::Peer> readPeer, bulkPeer;
    QString freetdsConf;
    std::vector<QString> bulkNames;

    bool separated = false;

    Environment() {
        cpu_set_t clients;
        separated = SeparatePeerFromClients(clients);
        certs = Vantrel::Testing::MakeSelfSignedCertificate(dir.filePath(QStringLiteral("certs")),
                                                            QStringLiteral("localhost"));
        password = QStringLiteral("B-%1").arg(QRandomGenerator::system()->generate64(), 0, 36);
        auto wide = std::make_shared<Peer::EncodedRows>(WideColumns());
        for (int64_t i = 1; i <= RowCount; ++i)
            wide->Add(WideRow(i));
        std::shared_ptr<const Peer::EncodedRows> rows = wide;
        bulkNames.reserve(size_t(RowCount));
        for (int64_t i = 1; i <= RowCount; ++i)
            bulkNames.push_back(QStringLiteral("name %1").arg(i));

        Peer::Options o;
        o.CertificateFile = certs.CertificateFile;
        o.KeyFile = certs.KeyFile;
        o.RequireEncryption = true;
        o.Logins = {{QStringLiteral("sa"), password}};
        o.KeepBulkRows = false;
        readPeer =
            std::make_unique<Peer::Peer>(o, [rows](const Peer::Request&) { return Peer::Reply().Encoded(rows); });
        readPeer->Start();
        bulkPeer = std::make_unique<Peer::Peer>(o, [](const Peer::Request& r) {
            if (r.Kind == Peer::RequestKind::BulkLoad)
                return Peer::Reply();  // the final DONE carries the rows received
            if (r.Sql.contains(QLatin1String("insert bulk"), Qt::CaseInsensitive))
                return Peer::Reply();
            Peer::ResultSet shape;  // the columns of #bulk, for both sides' metadata queries
            shape.Columns = BulkColumns();
            return Peer::Reply().Rows(shape);
        });
        bulkPeer->Start();
        if (separated)
            sched_setaffinity(0, sizeof clients, &clients);

        freetdsConf = dir.filePath(QStringLiteral("freetds.conf"));
        QFile conf(freetdsConf);
        if (conf.open(QIODevice::WriteOnly))
            conf.write("[global]\n\ttds version = 7.4\n\tencryption = require\n\tclient charset = UTF-8\n");
    }

    std::unique_ptr<SqlConnection> Connect(uint16_t port) {
        auto c = std::make_unique<SqlConnection>(QStringLiteral("Data Source=localhost,%1;Initial Catalog=master;"
                                                                "Application Name=Vantrel;Trust Server Certificate="
                                                                "True;Packet Size=%2")
                                                     .arg(port)
                                                     .arg(PacketSize));
        auto secret = std::make_shared<SecureString>(password);
        secret->MakeReadOnly();
        c->SetCredential(SqlCredential(QStringLiteral("sa"), secret));
        c->Open({});
        return c;
    }

    // One run of bench_freetds; nullopt when it is not built or failed.
    std::optional<Sample> RunFreeTds(const char* mode, Peer::Peer& peer, int64_t rows = RowCount) {
        if (FreeTdsProgram.isEmpty())
            return std::nullopt;
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FREETDSCONF"), freetdsConf);
        env.insert(QStringLiteral("TDSVER"), QStringLiteral("7.4"));
        env.insert(QStringLiteral("VANTREL_BENCH_PASSWORD"), password);
        p.setProcessEnvironment(env);
        const double peerBefore = std::chrono::duration<double>(peer.CpuTime()).count();
        const double start = Seconds(CLOCK_MONOTONIC);
        p.start(FreeTdsProgram,
                {QString::fromLatin1(mode), QStringLiteral("--port=%1").arg(peer.Port()),
                 QStringLiteral("--rows=%1").arg(rows), QStringLiteral("--packet-size=%1").arg(PacketSize)});
        const bool finished = p.waitForFinished(-1);
        const double whole = Seconds(CLOCK_MONOTONIC) - start;
        const double peerCpu = std::chrono::duration<double>(peer.CpuTime()).count() - peerBefore;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        static const QRegularExpression line(QStringLiteral("rows=(\\d+) seconds=([0-9.]+) cpu=([0-9.]+)"));
        const auto m = line.match(out);
        if (!finished || p.exitCode() != 0 || !m.hasMatch()) {
            std::fprintf(stderr, "bench_freetds %s failed: %s\n", mode, p.readAllStandardError().constData());
            return std::nullopt;
        }
        Sample s;
        s.Wall = m.captured(2).toDouble();
        s.Cpu = m.captured(3).toDouble();
        // The peer's time covers the process's login too: its share is of the whole run.
        s.PeerCpu = peerCpu * s.Wall / whole;
        return s;
    }
};

Environment& Env() {
    static Environment env;
    return env;
}

// The bulk rows as they must arrive: (id, name, amount, created) for 1..count.
bool Arrived(const std::vector<std::vector<RowValue>>& rows, int64_t count) {
    if (int64_t(rows.size()) != count)
        return false;
    for (int64_t i = 1; i <= count; ++i) {
        const auto& r = rows[size_t(i - 1)];
        const std::vector<RowValue> expected{int32_t(i), QStringLiteral("name %1").arg(i),
                                             Decimal::FromParts(false, uint32_t(i * 125), 0, 0, 2),
                                             DateTime(Start2020 + (i % 86400) * TimeSpan::TicksPerSecond)};
        if (r != expected)
            return false;
    }
    return true;
}

// Copies a few rows with each side into a peer that keeps them and checks
// that both send the same values; false (after saying why) when not.
bool BulkSidesAgree() {
    auto& env = Env();
    Peer::Options o;
    o.CertificateFile = env.certs.CertificateFile;
    o.KeyFile = env.certs.KeyFile;
    o.RequireEncryption = true;
    o.Logins = {{QStringLiteral("sa"), env.password}};
    std::vector<std::vector<RowValue>> received;
    Peer::Peer peer(o, [&](const Peer::Request& r) {
        if (r.Kind == Peer::RequestKind::BulkLoad) {
            received = r.BulkRows;
            return Peer::Reply();
        }
        if (r.Sql.contains(QLatin1String("insert bulk"), Qt::CaseInsensitive))
            return Peer::Reply();
        Peer::ResultSet shape;
        shape.Columns = BulkColumns();
        return Peer::Reply().Rows(shape);
    });
    peer.Start();
    constexpr int64_t Few = 3;
    {
        auto c = env.Connect(peer.Port());
        const std::vector<QString> names(env.bulkNames.begin(), env.bulkNames.begin() + Few);
        MemoryRows rows(names);
        SqlBulkCopy bulk(*c, SqlBulkCopyOptions::Default, nullptr);
        bulk.DestinationTableName = QStringLiteral("#bulk");
        bulk.WriteToServer(rows, {});
    }
    if (!Arrived(received, Few)) {
        std::fprintf(stderr, "The client's bulk rows did not arrive as sent.\n");
        return false;
    }
    received.clear();
    if (!FreeTdsProgram.isEmpty() && env.RunFreeTds("bulk", peer, Few) && !Arrived(received, Few)) {
        std::fprintf(stderr, "bench_freetds's bulk rows did not arrive as sent.\n");
        return false;
    }
    return true;
}

// Times `work` (which returns the rows it handled) on this thread.
template <typename Work>
Sample Measure(Peer::Peer& peer, Work&& work) {
    const double peerBefore = std::chrono::duration<double>(peer.CpuTime()).count();
    const double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const int64_t rows = work();
    Sample s;
    s.Wall = Seconds(CLOCK_MONOTONIC) - wall;
    s.Cpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    s.PeerCpu = std::chrono::duration<double>(peer.CpuTime()).count() - peerBefore;
    if (std::getenv("VANTREL_BENCH_EACH_RUN"))
        std::fprintf(stderr, "run: %.0f rows/s, %.0f rows per CPU-second\n", double(rows) / s.Wall,
                     double(rows) / s.Cpu);
    if (rows != RowCount)
        throw std::runtime_error("The client handled " + std::to_string(rows) + " rows instead of " +
                                 std::to_string(RowCount) + ".");
    return s;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median of some runs' figures, and the lowest and the highest of them.
struct Spread {
    double Median = 0;
    double Lowest = 0;
    double Highest = 0;
};

Spread SpreadOf(const std::vector<double>& values) {
    if (values.empty())
        return {};
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    return {Median(values), *lowest, *highest};
}

struct Figures {
    Spread RowsPerSecond;
    Spread RowsPerCpuSecond;
    double PeerShare = 0;  // median of the peer's processor time over the run's wall time
};

double RowsPerSecond(const Sample& s) { return double(RowCount) / s.Wall; }
double RowsPerCpuSecond(const Sample& s) { return double(RowCount) / s.Cpu; }

Figures FiguresOf(const std::vector<Sample>& samples) {
    std::vector<double> rate, cpuRate, share;
    for (const Sample& s : samples) {
        rate.push_back(RowsPerSecond(s));
        cpuRate.push_back(RowsPerCpuSecond(s));
        share.push_back(s.PeerCpu / s.Wall);
    }
    return {SpreadOf(rate), SpreadOf(cpuRate), Median(share)};
}

// Ours over theirs, round by round (the two sides of a round ran back to back).
Spread RatioOf(const std::vector<Sample>& ours, const std::vector<Sample>& theirs, double (*figure)(const Sample&)) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        ratios.push_back(figure(ours[i]) / figure(theirs[i]));
    return SpreadOf(ratios);
}

struct Comparison {
    const char* Name;
    Figures Ours, Theirs;
    bool HasTheirs = false;
    Spread Ratio, CpuRatio;
};
std::vector<Comparison> comparisons;

// Warms up, then runs both sides `Runs` times in alternating order; reports medians.
template <typename Ours>
void Compare(benchmark::State& state, const char* name, const char* mode, Peer::Peer& peer, Ours&& ours) {
    auto& env = Env();
    std::vector<Sample> mine, theirs;
    bool freetds = true;
    auto runTheirs = [&](bool keep) {
        if (!freetds)
            return;
        auto s = env.RunFreeTds(mode, peer);
        freetds = s.has_value();
        if (s && keep)
            theirs.push_back(*s);
    };
    for (auto _ : state) {
        Measure(peer, ours);  // warm-up
        runTheirs(false);
        for (int run = 0; run < Runs; ++run) {
            if (run % 2 == 0) {
                mine.push_back(Measure(peer, ours));
                runTheirs(true);
            } else {
                runTheirs(true);
                mine.push_back(Measure(peer, ours));
            }
        }
        Comparison c{name, FiguresOf(mine), {}, !theirs.empty()};
        if (c.HasTheirs) {
            c.Theirs = FiguresOf(theirs);
            c.Ratio = RatioOf(mine, theirs, RowsPerSecond);
            c.CpuRatio = RatioOf(mine, theirs, RowsPerCpuSecond);
        }
        state.SetIterationTime(double(RowCount) / c.Ours.RowsPerSecond.Median);
        state.counters["rows_per_s"] = c.Ours.RowsPerSecond.Median;
        state.counters["rows_per_cpu_s"] = c.Ours.RowsPerCpuSecond.Median;
        state.counters["peer_cpu"] = c.Ours.PeerShare;
        if (c.HasTheirs) {
            state.counters["freetds_rows_per_s"] = c.Theirs.RowsPerSecond.Median;
            state.counters["freetds_rows_per_cpu_s"] = c.Theirs.RowsPerCpuSecond.Median;
            state.counters["freetds_peer_cpu"] = c.Theirs.PeerShare;
            state.counters["ratio"] = c.Ratio.Median;
            state.counters["ratio_lowest"] = c.Ratio.Lowest;
            state.counters["ratio_highest"] = c.Ratio.Highest;
        }
        comparisons.push_back(c);
    }
}

void BM_ReadWideRows(benchmark::State& state) {
    auto& env = Env();
    auto c = env.Connect(env.readPeer->Port());
    Compare(state, "read wide rows", "read", *env.readPeer, [&] {
        SqlCommand cmd(*c, QStringLiteral("SELECT * FROM wide"));
        cmd.CommandTimeout = 0;
        auto r = cmd.ExecuteReader({});
        const int fields = r->FieldCount();
        int64_t rows = 0;
        while (r->Read({})) {
            for (int i = 0; i < fields; ++i)
                benchmark::DoNotOptimize(r->GetValue(i));
            ++rows;
        }
        r->Close();
        env.readPeer->ClearLog();
        return rows;
    });
}

void BM_BulkCopy(benchmark::State& state) {
    auto& env = Env();
    if (env.bulkNames.size() < 3 || !BulkSidesAgree()) {
        state.SkipWithError("the two sides do not send the same rows");
        return;
    }
    auto c = env.Connect(env.bulkPeer->Port());
    Compare(state, "bulk copy", "bulk", *env.bulkPeer, [&] {
        MemoryRows rows(env.bulkNames);
        SqlBulkCopy bulk(*c, SqlBulkCopyOptions::Default, nullptr);
        bulk.DestinationTableName = QStringLiteral("#bulk");
        const int64_t copied = bulk.WriteToServer(rows, {});
        env.bulkPeer->ClearLog();
        return copied;
    });
}

void Print(const Comparison& c) {
    std::printf("%s, %d runs: the median (the lowest to the highest)\n", c.Name, Runs);
    auto line = [](const char* who, const Figures& f) {
        std::printf("  %-14s %10.0f rows/s (%.0f to %.0f)   %10.0f rows per client CPU-second (%.0f to %.0f)   "
                    "peer busy %3.0f%%\n",
                    who, f.RowsPerSecond.Median, f.RowsPerSecond.Lowest, f.RowsPerSecond.Highest,
                    f.RowsPerCpuSecond.Median, f.RowsPerCpuSecond.Lowest, f.RowsPerCpuSecond.Highest,
                    100 * f.PeerShare);
    };
    line("Vantrel", c.Ours);
    if (!c.HasTheirs) {
        std::printf("  FreeTDS        not run (bench_freetds is built when freetds-dev is installed)\n");
        return;
    }
    line("FreeTDS", c.Theirs);
    std::printf("  ratio          %10.2f x rows/s (%.2f to %.2f)   %10.2f x per CPU-second (%.2f to %.2f), round by "
                "round\n",
                c.Ratio.Median, c.Ratio.Lowest, c.Ratio.Highest, c.CpuRatio.Median, c.CpuRatio.Lowest,
                c.CpuRatio.Highest);
}

}  // namespace

BENCHMARK(BM_ReadWideRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BulkCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            RowCount = std::max<int64_t>(1, std::atoll(argv[i] + 7));
        else if (std::strncmp(argv[i], "--runs=", 7) == 0)
            Runs = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--packet-size=", 14) == 0)
            PacketSize = std::clamp(std::atoi(argv[i] + 14), 512, 32767);
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%lld rows, packets of %d bytes, TLS%s\n", static_cast<long long>(RowCount), PacketSize,
                Env().separated ? ", the clients on one processor, the peer on another" : "");
    for (const Comparison& c : comparisons)
        Print(c);
    return 0;
}
