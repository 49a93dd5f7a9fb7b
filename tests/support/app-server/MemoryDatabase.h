#pragma once
// One database kept in memory for the loopback servers of the scramble
// engine's and the application's tests: tables and triggers, and the sessions
// (one per connection) that work on them. It runs exactly the statements the
// scramble engine sends (run settings, trigger switches, the set-based update,
// the work table, keyset reads, bulk loads, the joined write-back) and one
// read of a whole table ("SELECT * FROM [s].[t];"), so that a test can read
// the data back through the real client. A statement it does not know is left
// to the caller, so a change of any statement shows.
//
// Transactions are per session: the tables a transaction touches are copied
// and written back at commit; a rollback, or the end of the session's
// connection with a transaction open, drops the copies, as SQL Server does.
// The work table (#scramble) belongs to its session and goes with it.

#include "Platform/Types/RowValue.h"
#include "tests/support/tds-peer/TdsPeer.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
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
    std::optional<Table> Work;  // #scramble of a session, when one is left
};

// Compares two values of one column: numbers, texts (ordinal), dates, GUIDs
// (SQL Server's order), bytes.
int CompareValues(const RowValue& a, const RowValue& b);

// The value of the request's parameter of that name (ignoring case), or nullptr.
const RowValue* ParameterOf(const Peer::Request& request, const QString& name);

// The rows with every NULL as DbNull, as a client reads them (the servers
// keep a NULL written by a client as absent).
std::vector<Row> NullsAsDbNull(std::vector<Row> rows);

// A peer column of a type text ("nvarchar(50)", "decimal(9,2)", ...).
Peer::Column ColumnOf(const QString& name, const QString& type, bool nullable = true, bool identity = false);

class MemoryDatabase {
public:
    // The data as committed (tables and triggers by quoted name).
    void Put(const QString& table, Table data);
    void PutTrigger(const QString& trigger, bool enabled = true);
    Database Committed() const;
    // One committed table; nothing when there is none of that quoted name.
    std::optional<Table> CommittedTable(const QString& table) const;
    // Some session has a transaction open.
    bool InTransaction() const;
    // Waits until no session has a transaction open (false on time-out).
    bool WaitForNoTransaction(std::chrono::milliseconds timeout) const;

    // Runs one request of its connection's session: a transaction-manager
    // request, a bulk load into the work table or a statement it knows;
    // nothing for any other statement.
    std::optional<Peer::Reply> Run(const Peer::Request& request);
    // A reply sent instead of running the request (an injected one): its
    // commit commits the session's transaction, its rollback or disconnect
    // rolls it back, as the server that sent it would have.
    void Apply(int connection, const Peer::Reply& reply);
    // The connection ended: its open transaction rolls back and its work table goes.
    void End(int connection);

private:
    struct Session {
        bool Transaction = false;
        std::map<QString, Table> Tables;   // copies of the tables the transaction touched
        std::map<QString, bool> Triggers;  // trigger states the transaction touched
        std::optional<Table> Work;
        std::optional<Table> WorkAtBegin;
    };

    std::optional<Peer::Reply> Statement(const Peer::Request& request, Session& session);
    Table* FindTable(Session& session, const QString& name);
    bool* FindTrigger(Session& session, const QString& name);
    void Commit(Session& session);
    void Rollback(Session& session);

    mutable std::mutex mu_;
    mutable std::condition_variable changed_;
    Database committed_;
    std::map<int, Session> sessions_;
};

}  // namespace Vantrel::Testing::Scramble
