#pragma once
// The loopback SQL Server of the application's tests: a small real server for
// everything the application asks of one. It holds a few databases by name,
// each with its tables defined once (TableSpec.h), and over TDS with TLS
// (required) it answers:
// - sign-in with SQL logins (a wrong password gets error 18456; a database it
//   does not hold, 4060), and Kerberos or access tokens when configured;
// - the connection test (SqlService::Test) and the database list
//   (SqlService::GetServerDatabases, against master);
// - the schema reader's server batch and catalog batch, all 24 result sets
//   built from the tables (columns, keys, foreign keys, descriptions, row
//   counts; TableCatalog.h);
// - the preview's keyed reads and the whole scramble, with transactions per
//   connection that roll back when their connection ends, as SQL Server does
//   (MemoryDatabase.h);
// - the copy-only BACKUP DATABASE, which it records;
// - "SELECT * FROM [schema].[table];" (optionally with ORDER BY quoted
//   columns), every committed row in key order, so a test can read the data
//   back through the real client.
// A statement it does not know is error 50000 naming it. Slowness (a delay
// per request, cut short by an ATTENTION) and failures (a reply sent instead)
// are injected per request.
//
//   AppServer server(Sales::Databases());
//   SqlTarget target = server.Target("Sales");   // SQL login, trusting the certificate
//   passwords->Set(target.Server, AppServer::Login, AppServer::Password, false);
//   ... SqlService / VeilworkService against target ...
//   std::vector<Row> rows = server.Rows("Sales", "dbo.Customer");
//
// Handlers run on the connections' threads; every member may be called from
// any thread.

#include "Platform/Tds/SqlConnection.h"
#include "Sql/SqlTarget.h"
#include "tests/support/app-server/MemoryDatabase.h"
#include "tests/support/app-server/TableCatalog.h"
#include "tests/support/app-server/TableSpec.h"
#include "tests/support/tds-peer/TdsPeer.h"

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace Vantrel::Testing::Scramble {

// One database of the server.
struct DatabaseSpec {
    QString Name;
    std::vector<TableSpec> Tables;
    std::optional<QString> Description;  // MS_Description of the database
};

// A BACKUP DATABASE the server carried out.
struct BackupRecord {
    int Connection = 0;
    QString Database;
    QString File;  // the @file the client sent
    bool operator==(const BackupRecord&) const = default;
};

struct AppServerOptions {
    uint16_t Port = 0;  // 0 lets the system choose
    // SQL logins accepted; empty: AppServer::Login with AppServer::Password.
    std::vector<Peer::SqlLogin> Logins;
    std::optional<Peer::KerberosOptions> Kerberos;
    std::optional<Peer::FedAuthOptions> FedAuth;
    TableCatalog::ServerFacts Server;
    // SERVERPROPERTY('InstanceDefaultBackupPath'); nothing gives NULL.
    std::optional<QString> BackupFolder = QStringLiteral("/var/opt/mssql/data/");
};

class AppServer {
public:
    static const QString Login;     // "veilwork"
    static const QString Password;  // "Peer-Password-7!"

    // Before each request: a reply to send instead of the usual one, or
    // nothing. `index` counts requests from 0 since Inject. A transaction
    // step or a disconnect in the reply ends the connection's transaction as
    // it says.
    using Injector = std::function<std::optional<Peer::Reply>(const Peer::Request& request, int index)>;
    // How long the server waits before it sends each reply (after the request
    // ran); an ATTENTION from the client cuts the wait short and ends the reply.
    using Delay = std::function<std::chrono::milliseconds(const Peer::Request& request)>;

    // Listens on 127.0.0.1 at once (std::runtime_error when it cannot).
    explicit AppServer(std::vector<DatabaseSpec> databases, AppServerOptions options = {});
    ~AppServer();
    AppServer(const AppServer&) = delete;
    AppServer& operator=(const AppServer&) = delete;

    uint16_t Port() const;
    // "localhost,<port>", the server name a client uses.
    QString Address() const;
    // The PEM file of the CA that signed the server's certificate (for
    // SSL_CERT_FILE or SqlConnection::SetCertificateAuthorityFile).
    static QString CaFile();
    // A target on `database` with the SQL login AppServer::Login, trusting the
    // server's certificate.
    Sql::SqlTarget Target(const QString& database) const;
    // An open connection to `database` with the first SQL login, verifying
    // the certificate against CaFile().
    std::unique_ptr<Platform::Tds::SqlConnection> Open(const QString& database) const;

    // ---- The data

    // The databases' names, master first.
    std::vector<QString> DatabaseNames() const;
    // The database of that name (ignoring case); std::out_of_range when there is none.
    MemoryDatabase& Data(const QString& database) const;
    const DatabaseSpec& Spec(const QString& database) const;
    // The committed rows of a table ("schema.name") in key order, every NULL
    // as DbNull (as ReadRows gives them).
    std::vector<Row> Rows(const QString& database, const QString& table) const;
    // Sets one committed value by hand, as someone editing the copy would: the
    // `row`-th row in key order of `table` ("schema.name") takes `value` in
    // `column` (names ignore case). Meant for while no transaction is open;
    // std::out_of_range when there is no such table, row or column.
    void SetValue(const QString& database, const QString& table, size_t row, const QString& column,
                  const RowValue& value);
    // Some connection has a transaction open.
    bool InTransaction() const;
    // Waits until no connection has a transaction open (false on time-out).
    bool WaitForNoTransaction(std::chrono::milliseconds timeout) const;
    std::vector<BackupRecord> Backups() const;

    // ---- Behaviour

    void SetDelay(std::chrono::milliseconds everyRequest);
    void SetDelay(Delay delay);
    void Inject(Injector injector);
    // What SQL Server answers when it cannot write a backup into `file`.
    static Peer::Reply BackupFailure(const QString& file);

    // The TDS peer under the server, with its log of logins and requests.
    Peer::Peer& Tds() const { return *peer_; }

private:
    struct Session {
        QString Database;
        QString User;
    };
    struct Held {
        DatabaseSpec Spec;
        std::unique_ptr<MemoryDatabase> Data;
    };

    std::optional<Peer::Message> Admit(const Peer::LoginRecord& login);
    void Ended(int connection);
    Peer::Reply Handle(const Peer::Request& request);
    std::optional<Peer::Reply> Service(const Peer::Request& request, const Session& session);
    const Held* Find(const QString& database) const;
    const Held& Get(const QString& database) const;

    AppServerOptions options_;
    std::vector<Held> databases_;  // master first; fixed once made
    mutable std::mutex mu_;
    std::map<int, Session> sessions_;
    std::vector<BackupRecord> backups_;
    Injector injector_;
    int index_ = 0;
    Delay delay_;
    std::unique_ptr<Peer::Peer> peer_;
};

// Every row of `table` in key order (all columns in order when it has no
// key), read with "SELECT * FROM ... ORDER BY ...;" through the connection,
// from this server or a real one.
std::vector<Row> ReadRows(Platform::Tds::SqlConnection& connection, const TableSpec& table, std::stop_token stop = {});

}  // namespace Vantrel::Testing::Scramble
