// The FreeTDS side of bench_tds: the same work as the TDS client's side, done
// with FreeTDS's db-lib, against the same loopback peer.
//
//   read: SELECT * FROM wide, every row read into bound program variables
//         (dbbind; text converted to UTF-8, numbers and dates to their C types).
//   bulk: the rows of bench_tds's bulk table (id int, name nvarchar(40),
//         amount decimal(18,2), created datetime) copied from memory into
//         #bulk with bcp (bcp_bind, bcp_sendrow, bcp_done), in one batch.
//
// Connecting and signing in are left out of the figures, as on the other
// side. One line is printed on success:
//   rows=<n> seconds=<wall time> cpu=<processor time of this process>
//
//   bench_freetds read|bulk --port=P --rows=N [--packet-size=S]
// The password is taken from VANTREL_BENCH_PASSWORD; TLS and the protocol
// version from the freetds.conf named by FREETDSCONF.

#include <sybdb.h>
#include <sybfront.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int DaysTo2020 = 43829;  // 1900-01-01 .. 2020-01-01

double Now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int OnError(DBPROCESS*, int severity, int number, int, char* text, char* systemText) {
    std::fprintf(stderr, "db-lib error %d (severity %d): %s%s%s\n", number, severity, text ? text : "",
                 systemText ? " / " : "", systemText ? systemText : "");
    return INT_CANCEL;
}

int OnMessage(DBPROCESS*, DBINT number, int, int severity, char* text, char*, char*, int) {
    if (severity > 10)
        std::fprintf(stderr, "server message %d (severity %d): %s\n", int(number), severity, text ? text : "");
    return 0;
}

struct Options {
    std::string mode;
    int port = 0;
    long long rows = 0;
    int packetSize = 8000;
};

bool Parse(int argc, char** argv, Options& o) {
    if (argc < 2)
        return false;
    o.mode = argv[1];
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "--port=", 7) == 0)
            o.port = std::atoi(argv[i] + 7);
        else if (std::strncmp(argv[i], "--rows=", 7) == 0)
            o.rows = std::atoll(argv[i] + 7);
        else if (std::strncmp(argv[i], "--packet-size=", 14) == 0)
            o.packetSize = std::atoi(argv[i] + 14);
        else
            return false;
    }
    return (o.mode == "read" || o.mode == "bulk") && o.port > 0 && o.rows > 0;
}

DBPROCESS* Connect(const Options& o) {
    const char* password = std::getenv("VANTREL_BENCH_PASSWORD");
    LOGINREC* login = dblogin();
    if (!login || !password)
        return nullptr;
    DBSETLUSER(login, "sa");
    DBSETLPWD(login, password);
    DBSETLAPP(login, "bench_freetds");
    DBSETLCHARSET(login, "UTF-8");
    DBSETLPACKET(login, o.packetSize);
    DBSETLVERSION(login, DBVERSION_74);
    BCP_SETL(login, TRUE);
    const std::string server = "localhost:" + std::to_string(o.port);
    DBPROCESS* db = dbopen(login, server.c_str());
    dbloginfree(login);
    return db;
}

// SELECT * FROM wide into bound variables; the number of rows read, -1 on failure.
long long Read(DBPROCESS* db) {
    struct {
        DBINT id;
        char name[4 * 40 + 1];
        DBDECIMAL amount;
        DBDATETIME created;
        DBBIGINT big;
        DBFLT8 ratio;
        char code[4 * 20 + 1];
        DBBIT flag;
        DBBINARY data[16];
        char note[4 * 100 + 1];
        DBINT nulls[10];
    } v{};
    if (dbcmd(db, "SELECT * FROM wide") == FAIL || dbsqlexec(db) == FAIL)
        return -1;
    long long rows = 0;
    uint64_t sink = 0;
    RETCODE result;
    while ((result = dbresults(db)) != NO_MORE_RESULTS) {
        if (result == FAIL)
            return -1;
        if (dbnumcols(db) != 10)
            continue;
        const bool bound = dbbind(db, 1, INTBIND, 0, reinterpret_cast<BYTE*>(&v.id)) != FAIL &&
                           dbbind(db, 2, NTBSTRINGBIND, sizeof v.name, reinterpret_cast<BYTE*>(v.name)) != FAIL &&
                           dbbind(db, 3, DECIMALBIND, 0, reinterpret_cast<BYTE*>(&v.amount)) != FAIL &&
                           dbbind(db, 4, DATETIMEBIND, 0, reinterpret_cast<BYTE*>(&v.created)) != FAIL &&
                           dbbind(db, 5, BIGINTBIND, 0, reinterpret_cast<BYTE*>(&v.big)) != FAIL &&
                           dbbind(db, 6, FLT8BIND, 0, reinterpret_cast<BYTE*>(&v.ratio)) != FAIL &&
                           dbbind(db, 7, NTBSTRINGBIND, sizeof v.code, reinterpret_cast<BYTE*>(v.code)) != FAIL &&
                           dbbind(db, 8, BITBIND, 0, reinterpret_cast<BYTE*>(&v.flag)) != FAIL &&
                           dbbind(db, 9, BINARYBIND, sizeof v.data, v.data) != FAIL &&
                           dbbind(db, 10, NTBSTRINGBIND, sizeof v.note, reinterpret_cast<BYTE*>(v.note)) != FAIL;
        if (!bound)
            return -1;
        for (int c = 0; c < 10; ++c)
            if (dbnullbind(db, c + 1, &v.nulls[c]) == FAIL)
                return -1;
        STATUS row;
        while ((row = dbnextrow(db)) != NO_MORE_ROWS) {
            if (row == FAIL)
                return -1;
            sink += uint64_t(v.id) + uint64_t(v.big) + uint8_t(v.name[0]) + uint8_t(v.note[0]) + v.flag;
            ++rows;
        }
    }
    if (sink == 42)
        std::fputc(' ', stderr);  // keeps the reads
    return rows;
}

// The bulk table's rows, made before the copy is timed: the names as
// UTF-16LE text (bcp hands the bytes of character data to nvarchar columns
// as they are, so they must be in the column's encoding), the other values
// from the row number, as the other side makes them.
struct BulkRow {
    char name[48];
    int nameLength;  // bytes
};

std::vector<BulkRow> MakeRows(long long count) {
    std::vector<BulkRow> rows(static_cast<size_t>(count));
    for (long long i = 1; i <= count; ++i) {
        BulkRow& r = rows[size_t(i - 1)];
        char text[24];
        const int n = std::snprintf(text, sizeof text, "name %lld", i);
        for (int k = 0; k < n; ++k) {
            r.name[2 * k] = text[k];
            r.name[2 * k + 1] = 0;
        }
        r.nameLength = 2 * n;
    }
    return rows;
}

// decimal(18,2) of i * 1.25: FreeTDS keeps a sign byte, then the magnitude big-endian.
void SetAmount(DBDECIMAL& d, long long i) {
    d.precision = 18;
    d.scale = 2;
    std::memset(d.array, 0, sizeof d.array);
    uint64_t magnitude = uint64_t(i) * 125u;
    for (int b = 8; b >= 1; --b) {
        d.array[b] = uint8_t(magnitude);
        magnitude >>= 8;
    }
}

// The rows copied, -1 on failure.
long long Bulk(DBPROCESS* db, const std::vector<BulkRow>& rows) {
    if (bcp_init(db, "#bulk", nullptr, nullptr, DB_IN) == FAIL)
        return -1;
    DBINT id = 0;
    char name[48] = {};
    DBDECIMAL amount{};
    DBDATETIME created{};
    if (bcp_bind(db, reinterpret_cast<BYTE*>(&id), 0, -1, nullptr, 0, SYBINT4, 1) == FAIL ||
        bcp_bind(db, reinterpret_cast<BYTE*>(name), 0, 0, nullptr, 0, SYBCHAR, 2) == FAIL ||
        bcp_bind(db, reinterpret_cast<BYTE*>(&amount), 0, -1, nullptr, 0, SYBDECIMAL, 3) == FAIL ||
        bcp_bind(db, reinterpret_cast<BYTE*>(&created), 0, -1, nullptr, 0, SYBDATETIME, 4) == FAIL)
        return -1;
    for (size_t n = 0; n < rows.size(); ++n) {
        const long long i = (long long)(n) + 1;
        const BulkRow& r = rows[n];
        id = DBINT(i);
        std::memcpy(name, r.name, size_t(r.nameLength));
        if (bcp_collen(db, r.nameLength, 2) == FAIL)
            return -1;
        SetAmount(amount, i);
        created.dtdays = DaysTo2020;
        created.dttime = DBINT((i % 86400) * 300);
        if (bcp_sendrow(db) == FAIL)
            return -1;
    }
    return bcp_done(db);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: bench_freetds read|bulk --port=P --rows=N [--packet-size=S]\n");
        return 2;
    }
    if (dbinit() == FAIL)
        return 1;
    dberrhandle(OnError);
    dbmsghandle(OnMessage);
    DBPROCESS* db = Connect(o);
    if (!db) {
        std::fprintf(stderr, "bench_freetds cannot connect to localhost:%d\n", o.port);
        return 1;
    }
    std::vector<BulkRow> rows;
    if (o.mode == "bulk")
        rows = MakeRows(o.rows);
    const double wall = Now(CLOCK_MONOTONIC), cpu = Now(CLOCK_PROCESS_CPUTIME_ID);
    const long long done = o.mode == "read" ? Read(db) : Bulk(db, rows);
    const double seconds = Now(CLOCK_MONOTONIC) - wall, used = Now(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    dbclose(db);
    dbexit();
    if (done != o.rows) {
        std::fprintf(stderr, "bench_freetds %s: %lld rows instead of %lld\n", o.mode.c_str(), done, o.rows);
        return 1;
    }
    std::printf("rows=%lld seconds=%.6f cpu=%.6f\n", done, seconds, used);
    return 0;
}
