#pragma once
// A loopback SQL Server for the scramble engine's tests: the TDS peer (TLS
// required, one SQL login "sa") over one database kept in memory
// (MemoryDatabase.h), which understands exactly the statements the engine
// sends, with transactions that keep a working copy until commit and drop it
// on rollback or when their connection ends. A statement it does not know is
// an error, so a change of any statement shows. Failures are injected per
// request.

#include "Platform/Tds/SqlConnection.h"
#include "tests/support/app-server/MemoryDatabase.h"
#include "tests/support/fixtures/TestCertificates.h"
#include "tests/support/tds-peer/TdsPeer.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Vantrel::Testing::Scramble {

// The certificate for "localhost", signed by a test CA, that the loopback
// servers of this folder present; made once per process in a temporary folder.
const CertificateFiles& LoopbackCertificates();

// The answer to a statement the servers do not know: error 50000 naming it.
Peer::Reply UnknownStatement(const QString& sql);

class Server {
public:
    // Before each request: a reply to send instead of the usual one (an
    // injected failure), or nothing. `index` counts requests from 0.
    using Injector = std::function<std::optional<Peer::Reply>(const Peer::Request& request, int index)>;

    Server();
    ~Server();

    // The data as committed.
    void Put(const QString& table, Table data) { db_.Put(table, std::move(data)); }
    void PutTrigger(const QString& trigger, bool enabled = true) { db_.PutTrigger(trigger, enabled); }
    Database Committed() const { return db_.Committed(); }
    bool InTransaction() const { return db_.InTransaction(); }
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

    MemoryDatabase db_;
    std::mutex injectorMutex_;
    Injector injector_;
    int index_ = 0;
    std::unique_ptr<Peer::Peer> peer_;
};

}  // namespace Vantrel::Testing::Scramble
