#pragma once
// A connection to SQL Server over TDS 7.4 with mandatory TLS. Synchronous:
// every call that waits for the network takes a std::stop_token last and
// returns promptly when it asks to stop (OperationCanceledException).
// One command or reader at a time; not for use by two threads at once.

#include "Platform/Tds/ConnectionString.h"
#include "Platform/Tds/Credential.h"
#include "Platform/Tds/SqlErrors.h"
#include "Platform/Tds/SqlTransaction.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace Vantrel::Platform::Tds {

class Session;

class SqlConnection {
public:
    explicit SqlConnection(const QString& connectionString);
    explicit SqlConnection(SqlConnectionStringBuilder settings);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Sign-in: a SQL login; or an access-token callback (Entra ID); or
    // Integrated Security=True in the settings (Kerberos). Set before Open.
    void SetCredential(SqlCredential credential);
    void SetAccessTokenCallback(AccessTokenCallback callback);
    // An extra PEM file of trusted certificate authorities, besides the
    // system's trust store.
    void SetCertificateAuthorityFile(const QString& path);
    // Receives the server's informational messages (PRINT, severity <= 10).
    void SetInfoMessageHandler(std::function<void(const SqlError&)> handler);

    // Connects, encrypts, signs in, follows routing. The connect time-out
    // covers all of it. SqlException (login refused: number 18456),
    // CertificateException, TlsException, SqlTimeoutException, TdsException,
    // OperationCanceledException.
    //
    // A failure of this connection's calls (commands, readers, transactions,
    // bulk copy) says LeavesConnectionUnusable() exactly when it leaves the
    // connection closed: IsOpen() is then false and a new connection must be
    // opened. A connection left open has no reply pending, but that of a
    // reader still open. Bytes that break the protocol always close it.
    void Open(std::stop_token stop);
    void Close();
    bool IsOpen() const;

    QString ConnectionString() const { return settings_.ToString(); }
    const SqlConnectionStringBuilder& Settings() const { return settings_; }
    // The server exactly as the settings name it.
    QString DataSource() const { return settings_.DataSource; }
    // The current database as the server last reported it.
    QString Database() const;
    // "16.00.1000" once open.
    QString ServerVersion() const;
    int PacketSize() const;

    // Begins a transaction at the connection's default isolation level.
    std::unique_ptr<SqlTransaction> BeginTransaction(std::stop_token stop);

    // The protocol engine, for SqlCommand, SqlDataReader, SqlTransaction and
    // SqlBulkCopy (its header is not part of this library's interface).
    Session& Engine();

private:
    SqlConnectionStringBuilder settings_;
    std::optional<SqlCredential> credential_;
    AccessTokenCallback tokenCallback_;
    QString caFile_;
    std::function<void(const SqlError&)> infoHandler_;
    std::unique_ptr<Session> session_;
};

}  // namespace Vantrel::Platform::Tds
