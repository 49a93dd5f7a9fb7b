// tds-peer: runs the loopback TDS peer for shell scripts, FreeTDS runs and
// benchmarks. Prints "port <n>" once listening and one line per request it
// receives; stops on SIGINT or SIGTERM.
//
//   tds-peer [--port N] [--cert FILE --key FILE] [--require-encryption]
//            [--login USER]... [--rows N] [--quiet]
//
// The password of every --login is read from VANTREL_TDS_PEER_PASSWORD (so it
// does not show in the process list). Every SQL batch and RPC is answered with
// a result set of --rows rows (id int, name nvarchar(40), amount
// decimal(18,2), created datetime2(7)); bulk loads with their row count.

#include "tests/support/tds-peer/TdsPeer.h"

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Vantrel::Testing::TdsPeer;
using namespace Vantrel::Platform;

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) { stopRequested = 1; }

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: tds-peer [--port N] [--cert FILE --key FILE] [--require-encryption]\n"
                 "                [--login USER]... [--rows N] [--quiet]\n"
                 "The login password comes from VANTREL_TDS_PEER_PASSWORD.\n");
    std::exit(2);
}

ResultSet Rows(int count) {
    ResultSet rs;
    Column id{QStringLiteral("id"), SqlType::Int};
    id.Nullable = false;
    Column name{QStringLiteral("name"), SqlType::NVarChar, 40};
    Column amount{QStringLiteral("amount"), SqlType::Decimal};
    amount.Precision = 18;
    amount.Scale = 2;
    Column created{QStringLiteral("created"), SqlType::DateTime2};
    created.Scale = 7;
    rs.Columns = {id, name, amount, created};
    rs.Rows.reserve(size_t(count));
    for (int i = 1; i <= count; ++i) {
        rs.Rows.push_back({int32_t(i), QStringLiteral("name %1").arg(i),
                           Decimal::FromParts(false, uint32_t(i * 125), 0, 0, 2),
                           RowValue(DateTime(int64_t(630822816000000000) + int64_t(i) * 10'000'000))});
    }
    return rs;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int rows = 10;
    bool quiet = false;
    const char* password = std::getenv("VANTREL_TDS_PEER_PASSWORD");
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc)
                Usage();
            return argv[++i];
        };
        if (a == "--port")
            options.Port = uint16_t(std::atoi(next()));
        else if (a == "--cert")
            options.CertificateFile = QString::fromLocal8Bit(next());
        else if (a == "--key")
            options.KeyFile = QString::fromLocal8Bit(next());
        else if (a == "--require-encryption")
            options.RequireEncryption = true;
        else if (a == "--login") {
            if (!password || !*password) {
                std::fprintf(stderr, "tds-peer: set VANTREL_TDS_PEER_PASSWORD to the password of --login.\n");
                return 2;
            }
            options.Logins.push_back({QString::fromLocal8Bit(next()), QString::fromLocal8Bit(password)});
        } else if (a == "--rows")
            rows = std::atoi(next());
        else if (a == "--quiet")
            quiet = true;
        else
            Usage();
    }
    ResultSet canned = Rows(rows);
    Peer peer(options, [&](const Request& r) {
        if (!quiet) {
            std::printf("%s %d %s%s rows=%zu\n", KindName(r.Kind), r.Connection, qPrintable(r.Procedure),
                        qPrintable(r.Sql.left(200).simplified()), r.BulkRows.size());
            std::fflush(stdout);
        }
        if (r.Kind == RequestKind::BulkLoad || r.Kind == RequestKind::Transaction)
            return Reply();
        if (r.Sql.trimmed().startsWith(QStringLiteral("insert bulk"), Qt::CaseInsensitive))
            return Reply();
        if (r.Sql.contains(QStringLiteral("FMTONLY ON"), Qt::CaseInsensitive)) {
            ResultSet shape = canned;  // metadata only, as SET FMTONLY asks
            shape.Rows.clear();
            return Reply().Rows(shape);
        }
        return Reply().Rows(canned);
    });
    try {
        peer.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tds-peer: %s\n", e.what());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("port %u\n", unsigned(peer.Port()));
    std::fflush(stdout);
    while (!stopRequested)
        ::usleep(100 * 1000);
    peer.Stop();
    return 0;
}
