#pragma once
// A transaction of one connection, begun with SqlConnection::BeginTransaction.

#include "Platform/Tds/SqlErrors.h"

#include <cstdint>
#include <stop_token>

namespace Vantrel::Platform::Tds {

class SqlConnection;
enum class TransactionRequest : uint16_t;

class SqlTransaction {
public:
    // Rolls back when neither committed nor rolled back (errors ignored; a
    // failed rollback closes the connection).
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // The time limit of Commit and Rollback in seconds, 0 none; the
    // connection's Command Timeout at first. A commit cut off by its time-out
    // may or may not have been applied: give a commit that may take long
    // (a large transaction) no limit.
    int CommandTimeout;

    // TransactionCompletedException when the transaction already ended
    // (committed, rolled back, or rolled back by the server after an error).
    // A commit that fails without ending the transaction leaves it open (roll
    // it back). A rollback that fails without ending it leaves a transaction
    // this client cannot end: the connection is closed (the server then rolls
    // the transaction back) and the failure leaves the connection unusable.
    void Commit(std::stop_token stop);
    void Rollback(std::stop_token stop = {});
    // False once committed or rolled back, by this object or by the server.
    bool IsActive() const;
    SqlConnection& Connection() const { return connection_; }
    uint64_t Descriptor() const { return descriptor_; }

private:
    friend class SqlConnection;
    SqlTransaction(SqlConnection& connection, uint64_t descriptor);
    void End(TransactionRequest request, std::stop_token stop);
    void EndOnServer(TransactionRequest request, const std::stop_token& stop);
    void Send(TransactionRequest request, std::stop_token stop);
    SqlConnection& connection_;
    uint64_t descriptor_;
    bool finished_ = false;
};

}  // namespace Vantrel::Platform::Tds
