#pragma once
// What a connection test found: who is connected to what.

#include "Platform/Types/RecordText.h"

#include <QString>

namespace Vantrel::Sql {

struct SqlConnectionReport {
    QString Server;          // the target's server, as stored
    QString Database;        // the current database the server reports; the target's when it gives none
    QString Login;           // the login the server sees for the connection; empty for NULL
    QString ProductVersion;  // empty for NULL
    QString Edition;         // empty for NULL

    static constexpr auto MemberList() {
        using R = SqlConnectionReport;
        const std::tuple members{
            Platform::Member(u"Server", &R::Server),   Platform::Member(u"Database", &R::Database),
            Platform::Member(u"Login", &R::Login),     Platform::Member(u"ProductVersion", &R::ProductVersion),
            Platform::Member(u"Edition", &R::Edition),
        };
        return Platform::ListMembers(u"SqlConnectionReport", members);
    }
    VANTREL_RECORD(SqlConnectionReport)
};

}  // namespace Vantrel::Sql

VANTREL_RECORD_STD_HASH(Vantrel::Sql::SqlConnectionReport)
