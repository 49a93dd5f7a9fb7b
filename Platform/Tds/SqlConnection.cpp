#include "Platform/Tds/SqlConnection.h"

#include "Platform/Tds/Login.h"
#include "Platform/Tds/Session.h"

namespace Vantrel::Platform::Tds {

namespace {
constexpr uint16_t TmBegin = 5, TmCommit = 7, TmRollback = 8;
}

SqlConnection::SqlConnection(const QString& connectionString)
        : SqlConnection(SqlConnectionStringBuilder(connectionString)) {}

SqlConnection::SqlConnection(SqlConnectionStringBuilder settings) : settings_(std::move(settings)) {}

SqlConnection::~SqlConnection() = default;

void SqlConnection::SetCredential(SqlCredential credential) { credential_ = std::move(credential); }
void SqlConnection::SetAccessTokenCallback(AccessTokenCallback callback) { tokenCallback_ = std::move(callback); }
void SqlConnection::SetCertificateAuthorityFile(const QString& path) { caFile_ = path; }
void SqlConnection::SetInfoMessageHandler(std::function<void(const SqlError&)> handler) {
    infoHandler_ = std::move(handler);
    if (session_)
        session_->InfoMessage = infoHandler_;
}

void SqlConnection::Open(std::stop_token stop) {
    if (IsOpen())
        throw InvalidOperationException(QStringLiteral("The connection is already open."));
    if (settings_.IntegratedSecurity && credential_)
        throw InvalidOperationException(
            QStringLiteral("A connection can not use integrated security and a SQL login "
                           "at once. Choose one."));
    session_ = std::make_unique<Session>(settings_, credential_, tokenCallback_, caFile_);
    session_->InfoMessage = infoHandler_;
    try {
        session_->Open(std::move(stop));
    } catch (...) {
        session_.reset();
        throw;
    }
}

void SqlConnection::Close() { session_.reset(); }

bool SqlConnection::IsOpen() const { return session_ && session_->IsOpen(); }

QString SqlConnection::Database() const { return session_ ? session_->Database() : settings_.InitialCatalog; }

QString SqlConnection::ServerVersion() const {
    if (!IsOpen())
        throw InvalidOperationException(QStringLiteral("The connection is not open. Open it first."));
    return session_->ServerVersion();
}

int SqlConnection::PacketSize() const { return session_ ? session_->PacketSize() : settings_.PacketSize; }

Session& SqlConnection::Engine() {
    if (!session_)
        throw InvalidOperationException(QStringLiteral("The connection is not open. Open it first."));
    return *session_;
}

std::unique_ptr<SqlTransaction> SqlConnection::BeginTransaction(std::stop_token stop) {
    Session& s = Engine();
    if (s.TransactionDescriptor() != 0)
        throw InvalidOperationException(
            QStringLiteral("A transaction is already open on this connection. Commit or "
                           "roll it back first."));
    MessageWriter w = s.BeginRequest(PacketType::TransactionManager, settings_.CommandTimeout, std::move(stop));
    ByteWriter body;
    body.U16(TmBegin);
    body.U8(0);  // keep the connection's isolation level
    body.U8(0);  // no name
    w.Append(body.Bytes());
    w.Finish();
    s.RequestSent();
    s.FinishReply();
    if (s.TransactionDescriptor() == 0)
        ThrowProtocol(QStringLiteral("a transaction start without a transaction descriptor"));
    return std::unique_ptr<SqlTransaction>(new SqlTransaction(*this, s.TransactionDescriptor()));
}

SqlTransaction::SqlTransaction(SqlConnection& connection, uint64_t descriptor)
        : connection_(connection), descriptor_(descriptor) {}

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

void SqlTransaction::Commit(std::stop_token stop) { End(TmCommit, std::move(stop)); }

void SqlTransaction::Rollback(std::stop_token stop) { End(TmRollback, std::move(stop)); }

void SqlTransaction::End(uint16_t request, std::stop_token stop) {
    if (finished_)
        throw TransactionCompletedException(
            QStringLiteral("This transaction has already been committed or rolled "
                           "back. Start a new transaction."));
    Session& s = connection_.Engine();
    if (!connection_.IsOpen())
        throw InvalidOperationException(
            QStringLiteral("The connection of this transaction is closed, so the server "
                           "has rolled the transaction back. Open a new connection."));
    if (s.TransactionDescriptor() != descriptor_) {
        finished_ = true;
        throw TransactionCompletedException(
            QStringLiteral("The server already ended this transaction (it rolls a "
                           "transaction back after some errors). Start a new "
                           "transaction."));
    }
    MessageWriter w =
        s.BeginRequest(PacketType::TransactionManager, connection_.Settings().CommandTimeout, std::move(stop));
    ByteWriter body;
    body.U16(request);
    body.U8(0);  // no name
    body.U8(0);  // no new transaction afterwards
    w.Append(body.Bytes());
    w.Finish();
    s.RequestSent();
    s.FinishReply();
    finished_ = true;
}

}  // namespace Vantrel::Platform::Tds
