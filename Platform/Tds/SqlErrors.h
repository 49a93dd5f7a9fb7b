#pragma once
// Failures raised by the SQL Server client.
//
//   TdsException                 any failure of the client or the server (network, protocol, SQL)
//     TdsProtocolException       the server sent bytes that break the protocol (the connection is closed)
//     SqlException               errors the server reported, all of one request kept in order
//     SqlTimeoutException        a command or the connect time-out ran out
//     TlsException               the TLS handshake failed
//       CertificateException     the server certificate's validation failed
//   OperationCanceledException   the caller's stop token asked to stop (the project's one, not a TdsException)
//   InvalidOperationException    a call that does not fit the object's state
//     TransactionCompletedException  commit or rollback of a transaction that already ended
//   InvalidCastException         a typed getter asked for a kind the column does not hold
// All of them are VantrelExceptions; LeavesConnectionUnusable() says whether the connection was closed
// (a new one must be opened), whatever the failure's kind: the client sets it from the connection's state
// as the failure leaves its public calls.

#include "Platform/Types/VantrelException.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace Vantrel::Platform::Tds {

class TdsException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

// One error or informational message of the server.
struct SqlError {
    int Number = 0;
    int State = 0;
    int Class = 0;  // severity; 10 and below are informational
    QString Message;
    QString Server;
    QString Procedure;
    int LineNumber = 0;
    friend bool operator==(const SqlError&, const SqlError&) = default;
};

// Bytes from the server that break the protocol. The connection cannot
// find its way back into the stream, so it is closed.
class TdsProtocolException : public TdsException {
public:
    // `detail` names what was wrong, as "a time of day beyond 24 hours in column Created".
    explicit TdsProtocolException(QString detail);
    const QString& Detail() const noexcept { return detail_; }

private:
    QString detail_;
};

class SqlException : public TdsException {
public:
    explicit SqlException(std::vector<SqlError> errors, bool leavesConnectionUnusable = false);
    // The server's errors followed by a sentence of this client (what happened
    // to the connection, what to do next).
    SqlException(std::vector<SqlError> errors, const QString& addition, bool leavesConnectionUnusable);
    const std::vector<SqlError>& Errors() const { return errors_; }
    // The first error's fields, as the usual shorthand.
    int Number() const { return errors_.empty() ? 0 : errors_.front().Number; }
    int State() const { return errors_.empty() ? 0 : errors_.front().State; }
    int Class() const { return errors_.empty() ? 0 : errors_.front().Class; }
    int LineNumber() const { return errors_.empty() ? 0 : errors_.front().LineNumber; }

private:
    std::vector<SqlError> errors_;
};

class SqlTimeoutException : public TdsException {
public:
    using TdsException::TdsException;
};

// The TLS handshake failed.
class TlsException : public TdsException {
public:
    using TdsException::TdsException;
};

// The server's certificate was refused (untrusted issuer, wrong host name, expired...).
class CertificateException : public TlsException {
public:
    using TlsException::TlsException;
};

using Vantrel::OperationCanceledException;

class InvalidOperationException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

class TransactionCompletedException : public InvalidOperationException {
public:
    using InvalidOperationException::InvalidOperationException;
};

// A typed getter asked for a kind the column does not hold, or for a NULL.
class InvalidCastException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

}  // namespace Vantrel::Platform::Tds
