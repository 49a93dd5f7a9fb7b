#include "Platform/Tds/SqlTransaction.h"

#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/Session.h"
#include "Platform/Tds/SqlConnection.h"

namespace Vantrel::Platform::Tds {

namespace {

// Rethrows the failure being handled, of the same kind, with `sentence`
// added and the connection marked unusable.
[[noreturn]] void RethrowClosing(const QString& sentence) {
    try {
        throw;
    } catch (const SqlException& e) {
        throw SqlException(e.Errors(), sentence, true);
    } catch (const SqlTimeoutException& e) {
        throw SqlTimeoutException(e.Message() + QLatin1Char(' ') + sentence, true);
    } catch (const OperationCanceledException& e) {
        throw OperationCanceledException(e.Message() + QLatin1Char(' ') + sentence, true);
    } catch (const VantrelException& e) {
        throw TdsException(e.Message() + QLatin1Char(' ') + sentence, true);
    }
}

}  // namespace

SqlTransaction::SqlTransaction(SqlConnection& connection, uint64_t descriptor)
        : CommandTimeout(connection.Settings().CommandTimeout), connection_(connection), descriptor_(descriptor) {}

SqlTransaction::~SqlTransaction() {
    if (!IsActive())
        return;
    try {
        Rollback();
    } catch (...) {}
}

bool SqlTransaction::IsActive() const {
    return !finished_ && connection_.IsOpen() && connection_.Engine().TransactionDescriptor() == descriptor_;
}

void SqlTransaction::Commit(std::stop_token stop) { End(TransactionRequest::Commit, std::move(stop)); }

void SqlTransaction::Rollback(std::stop_token stop) { End(TransactionRequest::Rollback, std::move(stop)); }

void SqlTransaction::End(TransactionRequest request, std::stop_token stop) {
    if (finished_)
        throw TransactionCompletedException(
            QStringLiteral("This transaction has already been committed or rolled back. Start a new transaction."));
    if (!connection_.IsOpen())
        throw InvalidOperationException(QStringLiteral("The connection of this transaction is closed, so the server "
                                                       "has rolled the transaction back. Open a new connection."),
                                        true);
    connection_.Engine().Guard([&] { EndOnServer(request, stop); });
}

void SqlTransaction::EndOnServer(TransactionRequest request, const std::stop_token& stop) {
    Session& s = connection_.Engine();
    if (s.TransactionDescriptor() != descriptor_) {
        finished_ = true;
        throw TransactionCompletedException(
            QStringLiteral("The server already ended this transaction (it rolls a transaction back after some "
                           "errors). Start a new transaction."));
    }
    try {
        Send(request, stop);
    } catch (const VantrelException&) {
        if (!s.IsOpen() || s.TransactionDescriptor() != descriptor_) {
            finished_ = true;
            throw;  // the server ended the transaction, or the connection went with it
        }
        if (request == TransactionRequest::Commit)
            throw;  // still open: the caller may roll it back
        // A rollback that failed leaves a transaction this client cannot end:
        // only closing the connection, which makes the server roll the
        // transaction back, leaves a known state.
        finished_ = true;
        s.Break();
        RethrowClosing(
            QStringLiteral("The transaction could not be rolled back, so the connection was closed and the "
                           "server rolls the transaction back. Open a new connection to go on."));
    }
    finished_ = true;
}

void SqlTransaction::Send(TransactionRequest request, std::stop_token stop) {
    Session& s = connection_.Engine();
    MessageWriter w = s.BeginRequest(PacketType::TransactionManager, CommandTimeout, std::move(stop));
    ByteWriter body;
    body.U16(Code(request));
    body.U8(0);  // no name
    body.U8(0);  // no new transaction afterwards
    w.Append(body.Bytes());
    w.Finish();
    s.RequestSent();
    s.FinishReply();
}

}  // namespace Vantrel::Platform::Tds
