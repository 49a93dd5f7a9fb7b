#pragma once
// Failures raised by the SQL Server client.
//
//   TdsException                 any failure of the client or the server (network, protocol, SQL)
//     SqlException               errors the server reported, all of one request kept in order
//     SqlTimeoutException        a command or the connect time-out ran out
//     TlsException               the TLS handshake failed
//       CertificateException     the server certificate's validation failed
//   OperationCanceledException   the caller's stop token asked to stop (the project's one, not a TdsException)
//   InvalidOperationException    a call that does not fit the object's state
//     TransactionCompletedException  commit or rollback of a transaction that already ended
// All of them are VantrelExceptions; LeavesConnectionUnusable() says whether the connection was closed.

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

class SqlException : public TdsException {
public:
    explicit SqlException(std::vector<SqlError> errors);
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

}  // namespace Vantrel::Platform::Tds

namespace Vantrel::Platform::Tds {

// A typed getter asked for a kind the column does not hold, or for a NULL.
class InvalidCastException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

}  // namespace Vantrel::Platform::Tds
