#include "Platform/Tds/SqlConnection.h"

#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Tds/Protocol/Session.h"

namespace Vantrel::Platform::Tds {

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
            QStringLiteral("A connection cannot use integrated security and a SQL login at once. Choose one."));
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
        throw InvalidOperationException(QStringLiteral("The connection is not open. Open it first."), true);
    return *session_;
}

std::unique_ptr<SqlTransaction> SqlConnection::BeginTransaction(std::stop_token stop) {
    Session& s = Engine();
    return s.Guard([&] {
        if (s.TransactionDescriptor() != 0)
            throw InvalidOperationException(
                QStringLiteral("A transaction is already open on this connection. Commit or roll it back first."));
        MessageWriter w = s.BeginRequest(PacketType::TransactionManager, settings_.CommandTimeout, stop);
        ByteWriter body;
        body.U16(Code(TransactionRequest::Begin));
        body.U8(0);  // keep the connection's isolation level
        body.U8(0);  // no name
        w.Append(body.Bytes());
        w.Finish();
        s.RequestSent();
        s.FinishReply();
        if (s.TransactionDescriptor() == 0)
            ThrowProtocol(QStringLiteral("a transaction start without a transaction descriptor"));
        return std::unique_ptr<SqlTransaction>(new SqlTransaction(*this, s.TransactionDescriptor()));
    });
}

}  // namespace Vantrel::Platform::Tds
