#pragma once
// A loopback SQL Server for the scramble engine's tests: the TDS peer with a
// handler that keeps tables and triggers in memory and understands exactly
// the statements the engine sends (run settings, trigger switches, the
// set-based update, the work table, keyset reads, bulk loads, the joined
// write-back), with transactions that keep a working copy until commit and
// drop it on rollback. A statement it does not know is an error, so a change
// of any statement shows. Failures are injected per request.

#include "Platform/Tds/SqlConnection.h"
#include "Platform/Types/RowValue.h"
#include "tests/support/fixtures/TestCertificates.h"
#include "tests/support/tds-peer/TdsPeer.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Vantrel::Testing::Scramble {

namespace Peer = Vantrel::Testing::TdsPeer;
using Platform::RowValue;
using Row = std::vector<RowValue>;

struct Table {
    std::vector<Peer::Column> Columns;
    std::vector<Row> Rows;
    std::vector<int> Key;  // column positions of the primary key

    int Find(const QString& column) const;  // -1 when absent (names ignore case)
    // The rows sorted by key.
    std::vector<Row> Sorted() const;
};

// The database as the server keeps it: tables by quoted name ("[dbo].[People]")
// and triggers by quoted name with their enabled state.
struct Database {
    std::map<QString, Table> Tables;
    std::map<QString, bool> Triggers;
    std::optional<Table> Work;  // #scramble
};

// Compares two values of one column: numbers, texts (ordinal), dates, GUIDs
// (SQL Server's order), bytes.
int CompareValues(const RowValue& a, const RowValue& b);

class Server {
public:
    // Before each request: a reply to send instead of the usual one (an
    // injected failure), or nothing. `index` counts requests from 0.
    using Injector = std::function<std::optional<Peer::Reply>(const Peer::Request& request, int index)>;

    Server();
    ~Server();

    // The data as committed.
    void Put(const QString& table, Table data);
    void PutTrigger(const QString& trigger, bool enabled = true);
    Database Committed() const;
    bool InTransaction() const;
    void Inject(Injector injector);
    // Also drops the decoded bulk rows the peer keeps (for long runs).
    void ClearLog();

    // A connection to the server, not yet open; `settings` are added to its
    // connection string (";Command Timeout=1").
    std::unique_ptr<Platform::Tds::SqlConnection> Connect(const QString& settings = {}) const;
    std::unique_ptr<Platform::Tds::SqlConnection> Open(const QString& settings = {}) const;

    Peer::Peer& Tds() { return *peer_; }
    std::vector<Peer::Request> Requests() const { return peer_->Requests(); }

    // An error reply as SQL Server sends it with XACT_ABORT on inside a
    // transaction: the error, then the rollback of the transaction.
    static Peer::Reply Abort(const QString& message, int number = 50000);

private:
    Peer::Reply Handle(const Peer::Request& request);
    Peer::Reply Statement(const Peer::Request& request);

    mutable std::mutex mu_;
    Database committed_;
    std::optional<Database> working_;
    Injector injector_;
    int index_ = 0;
    std::unique_ptr<QTemporaryDir> dir_;
    CertificateFiles certificates_;
    std::unique_ptr<Peer::Peer> peer_;
};

// A peer column of a type text ("nvarchar(50)", "decimal(9,2)", ...).
Peer::Column ColumnOf(const QString& name, const QString& type, bool nullable = true, bool identity = false);

}  // namespace Vantrel::Testing::Scramble
