#pragma once
// The signal on which the application asks for a SQL login's password: no
// password is known for the login, or the server refused the one it was
// given. When refused, the server's login failure is the nested (inner)
// exception.

#include "Platform/Types/VantrelException.h"

#include <QString>

#include <exception>

namespace Vantrel::Sql {

class SqlPasswordRequiredException : public VantrelException, public std::nested_exception {
public:
    // Callers pass trimmed names. `inner` is the server's login failure when
    // `refused`, else none.
    SqlPasswordRequiredException(const QString& server, const QString& userName, bool refused,
                                 std::exception_ptr inner = nullptr);

    const QString& Server() const noexcept { return server_; }
    const QString& UserName() const noexcept { return userName_; }
    // True when the server refused the password it was given; false when no
    // password was known.
    bool Refused() const noexcept { return refused_; }

private:
    QString server_;
    QString userName_;
    bool refused_;
};

}  // namespace Vantrel::Sql
