// app-server: the application's loopback SQL Server as a program, for tests
// that run the application in a process of its own (a real window under
// Xvfb). It holds the Sales, Inventory and Reporting databases
// (SalesDatabase.h) and speaks TDS with TLS on 127.0.0.1.
//
//   app-server [--port N] [--login USER] [--delay-ms N] [--log]
//
// The password of --login comes from VANTREL_APP_SERVER_PASSWORD; without
// --login the server accepts the login "veilwork" with the password
// "Peer-Password-7!". Once listening it prints, one a line:
//   port <n>
//   ca <file>          the CA that signed its certificate (SSL_CERT_FILE for the
//                      client, or tick "trust the server certificate")
//   ready
// With --log it then prints one line per request (kind, connection, the
// statement's first 200 characters). Commands on standard input, one a line,
// each answered with "ok" (or "error <why>"):
//   delay <ms>                 every reply waits that long before it is sent
//   delay <ms> <text>          replies to statements holding <text> wait that long
//   hold <text>                statements holding <text> wait, before they run, until
//                              "release" (a minute at the most)
//   release                    lets the held statements run
//   fail <text>                statements holding <text> fail with error 50000
//   fail-backup                BACKUP DATABASE fails as when the server cannot write
//   clear                      no delays, no failures, nothing held
//   rows <database> <table>    the committed rows of <table> ("dbo.Customer"), one a
//                              line, values tab-separated ("NULL" for NULL), then "end"
//   set <database> <table> <row> <column> <text>
//                              the <row>-th committed row of <table> in key order (from
//                              0) takes <text> in <column>, as an edit by hand would
//   backups                    one line per backup taken: database, tab, file; then "end"
//   quit
// It stops on "quit", SIGINT or SIGTERM; at the end of its input it goes on
// serving until a signal comes.

#include "Fernlot/FillValues.h"
#include "tests/support/app-server/AppServer.h"
#include "tests/support/app-server/SalesDatabase.h"

#include <QStringList>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

using namespace Vantrel::Testing::Scramble;
using namespace std::chrono_literals;

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) { stopRequested = 1; }

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: app-server [--port N] [--login USER] [--delay-ms N] [--log]\n"
                 "The password of --login comes from VANTREL_APP_SERVER_PASSWORD.\n");
    std::exit(2);
}

void Say(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// What the commands asked for; read by the server's threads.
class Behaviour {
public:
    // Runs on the connection's own thread before the statement runs: a held
    // statement waits here.
    std::chrono::milliseconds DelayOf(const Peer::Request& request) const {
        std::unique_lock lock(mu_);
        released_.wait_for(lock, 60s, [&] {
            return std::none_of(held_.begin(), held_.end(),
                                [&](const QString& text) { return request.Sql.contains(text); });
        });
        for (const auto& [text, delay] : delays_)
            if (text.isEmpty() || request.Sql.contains(text))
                return delay;
        return 0ms;
    }
    std::optional<Peer::Reply> FailureOf(const Peer::Request& request) const {
        std::lock_guard lock(mu_);
        if (failBackup_ && request.Sql.startsWith(QStringLiteral("BACKUP DATABASE"))) {
            const RowValue* file = ParameterOf(request, QStringLiteral("@file"));
            return AppServer::BackupFailure(file && std::holds_alternative<QString>(*file) ? std::get<QString>(*file)
                                                                                           : QString());
        }
        for (const QString& text : failures_)
            if (request.Sql.contains(text))
                return Peer::Reply().Error(50000, QStringLiteral("Injected failure."));
        return std::nullopt;
    }
    // A delay for statements holding `text` (every statement when empty); the newest comes first.
    void Delay(const QString& text, std::chrono::milliseconds delay) {
        std::lock_guard lock(mu_);
        delays_.insert(delays_.begin(), {text, delay});
    }
    void Hold(const QString& text) {
        std::lock_guard lock(mu_);
        held_ << text;
    }
    void Release() {
        std::lock_guard lock(mu_);
        held_.clear();
        released_.notify_all();
    }
    void Fail(const QString& text) {
        std::lock_guard lock(mu_);
        failures_ << text;
    }
    void FailBackup() {
        std::lock_guard lock(mu_);
        failBackup_ = true;
    }
    void Clear() {
        std::lock_guard lock(mu_);
        delays_.clear();
        failures_.clear();
        failBackup_ = false;
        held_.clear();
        released_.notify_all();
    }

private:
    mutable std::mutex mu_;
    mutable std::condition_variable released_;
    QStringList held_;
    std::vector<std::pair<QString, std::chrono::milliseconds>> delays_;
    QStringList failures_;
    bool failBackup_ = false;
};

QString Shown(const RowValue& value) {
    return Vantrel::Fernlot::FillValues::Display(value).value_or(QStringLiteral("NULL"));
}

// Runs one command line; false for "quit".
bool Command(const QString& line, AppServer& server, Behaviour& behaviour) {
    const QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    const QString& verb = words[0];
    const QString rest = words.mid(2).join(u' ');
    bool number = false;
    const int ms = words.value(1).toInt(&number);
    if (verb == u"quit")
        return false;
    if (verb == u"delay" && number && ms >= 0) {
        behaviour.Delay(rest, std::chrono::milliseconds(ms));
    } else if (verb == u"hold" && words.size() > 1) {
        behaviour.Hold(words.mid(1).join(u' '));
    } else if (verb == u"release") {
        behaviour.Release();
    } else if (verb == u"fail" && words.size() > 1) {
        behaviour.Fail(words.mid(1).join(u' '));
    } else if (verb == u"fail-backup") {
        behaviour.FailBackup();
    } else if (verb == u"clear") {
        behaviour.Clear();
    } else if (verb == u"rows" && words.size() == 3) {
        try {
            for (const Row& row : server.Rows(words[1], words[2])) {
                QStringList values;
                for (const RowValue& value : row)
                    values << Shown(value);
                Say(values.join(u'\t'));
            }
        } catch (const std::out_of_range& e) {
            Say(QStringLiteral("error ") + QString::fromUtf8(e.what()));
            return true;
        }
        Say(QStringLiteral("end"));
        return true;
    } else if (verb == u"set" && words.size() >= 6) {
        bool index = false;
        const qulonglong row = words[3].toULongLong(&index);
        if (!index) {
            Say(QStringLiteral("error not a row number: ") + words[3]);
            return true;
        }
        try {
            server.SetValue(words[1], words[2], size_t(row), words[4], RowValue(words.mid(5).join(u' ')));
        } catch (const std::out_of_range& e) {
            Say(QStringLiteral("error ") + QString::fromUtf8(e.what()));
            return true;
        }
    } else if (verb == u"backups") {
        for (const BackupRecord& backup : server.Backups())
            Say(backup.Database + u'\t' + backup.File);
        Say(QStringLiteral("end"));
        return true;
    } else {
        Say(QStringLiteral("error unknown command: ") + line);
        return true;
    }
    Say(QStringLiteral("ok"));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    AppServerOptions options;
    int delayMs = 0;
    bool log = false;
    const char* password = std::getenv("VANTREL_APP_SERVER_PASSWORD");
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc)
                Usage();
            return argv[++i];
        };
        if (a == "--port") {
            options.Port = uint16_t(std::atoi(next()));
        } else if (a == "--login") {
            if (!password || !*password) {
                std::fprintf(stderr, "app-server: set VANTREL_APP_SERVER_PASSWORD to the password of --login.\n");
                return 2;
            }
            options.Logins.push_back({QString::fromLocal8Bit(next()), QString::fromLocal8Bit(password)});
        } else if (a == "--delay-ms") {
            delayMs = std::atoi(next());
        } else if (a == "--log") {
            log = true;
        } else {
            Usage();
        }
    }

    std::unique_ptr<AppServer> server;
    try {
        server = std::make_unique<AppServer>(Sales::Databases(), options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "app-server: %s\n", e.what());
        return 1;
    }
    Behaviour behaviour;
    if (delayMs > 0)
        behaviour.Delay(QString(), std::chrono::milliseconds(delayMs));
    std::mutex output;
    server->SetDelay([&](const Peer::Request& request) {
        if (log) {
            std::lock_guard lock(output);
            Say(QStringLiteral("%1 %2 %3")
                    .arg(QLatin1String(Peer::KindName(request.Kind)))
                    .arg(request.Connection)
                    .arg(request.Sql.left(200).simplified()));
        }
        return behaviour.DelayOf(request);
    });
    server->Inject([&](const Peer::Request& request, int) { return behaviour.FailureOf(request); });

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    Say(QStringLiteral("port %1").arg(server->Port()));
    Say(QStringLiteral("ca ") + AppServer::CaFile());
    Say(QStringLiteral("ready"));

    bool reading = true;
    std::string line;
    while (!stopRequested) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (!reading || ::poll(&input, 1, 100) <= 0) {
            if (!reading)
                ::usleep(100 * 1000);
            continue;
        }
        if (!std::getline(std::cin, line)) {
            reading = false;  // no more commands; serve until a signal comes
            continue;
        }
        std::lock_guard lock(output);
        if (!Command(QString::fromLocal8Bit(line.c_str()), *server, behaviour))
            break;
    }
    behaviour.Clear();  // a held statement lets its connection end
    server.reset();
    return 0;
}
