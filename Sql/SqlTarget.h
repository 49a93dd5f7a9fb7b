#pragma once
// Which database to work on and how to sign in to it. A target is stored (in
// the saved-scramble list and the project file); the connection string is
// built from it at each opening and is never stored.

#include "Platform/Types/RecordText.h"

#include <QString>

#include <cstdint>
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

    // Equal when every member is, texts ordinally: a server name in other
    // letter case is another target. Text form:
    // "SqlTarget { Server = ..., Database = ..., SignIn = SqlLogin, TrustServerCertificate = False, UserName = ... }"
    static constexpr auto MemberList() {
        using R = SqlTarget;
        const std::tuple members{
            Platform::Member(u"Server", &R::Server),
            Platform::Member(u"Database", &R::Database),
            Platform::Member(u"SignIn", &R::SignIn),
            Platform::Member(u"TrustServerCertificate", &R::TrustServerCertificate),
            Platform::Member(u"UserName", &R::UserName),
        };
        return Platform::ListMembers(u"SqlTarget", members);
    }
    VANTREL_RECORD(SqlTarget)
};

}  // namespace Vantrel::Sql

VANTREL_RECORD_STD_HASH(Vantrel::Sql::SqlTarget)
