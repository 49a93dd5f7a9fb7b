#pragma once
// Which database to work on and how to sign in to it. A target is stored (in
// the saved-scramble list and the project file); the connection string is
// built from it at each opening and is never stored.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace Vantrel::Sql {

// How to sign in; stored by name.
enum class SqlSignIn : int32_t {
    Entra = 0,     // a Microsoft Entra ID access token from the signed-in account
    Windows = 1,   // integrated security of the operating-system account (Kerberos)
    SqlLogin = 2,  // a SQL Server login name and its password
};

// "Entra", "Windows" or "SqlLogin"; the number as text for any other value.
QString ToString(SqlSignIn signIn);

struct SqlTarget {
    QString Server;    // as the user typed it (host, host\instance, host,port); trimmed where used
    QString Database;  // as typed; trimmed where used
    SqlSignIn SignIn = SqlSignIn::Windows;
    bool TrustServerCertificate = false;  // accept the server's certificate without validating it
    std::optional<QString> UserName;      // the SQL login; read only for SqlSignIn::SqlLogin

    // Every member compares ordinally: a server name in other letter case is another target.
    bool operator==(const SqlTarget&) const = default;
    size_t Hash() const;
    // "SqlTarget { Server = ..., Database = ..., SignIn = SqlLogin, TrustServerCertificate = False, UserName = ... }"
    QString ToString() const;
};

}  // namespace Vantrel::Sql

template <>
struct std::hash<Vantrel::Sql::SqlTarget> {
    size_t operator()(const Vantrel::Sql::SqlTarget& target) const noexcept { return target.Hash(); }
};
