#pragma once
// What a connection test found: who is connected to what.

#include <QString>

#include <cstddef>
#include <functional>

namespace Vantrel::Sql {

struct SqlConnectionReport {
    QString Server;          // the target's server, as stored
    QString Database;        // the current database the server reports; the target's when it gives none
    QString Login;           // the login the server sees for the connection; empty for NULL
    QString ProductVersion;  // empty for NULL
    QString Edition;         // empty for NULL

    bool operator==(const SqlConnectionReport&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

}  // namespace Vantrel::Sql

template <>
struct std::hash<Vantrel::Sql::SqlConnectionReport> {
    size_t operator()(const Vantrel::Sql::SqlConnectionReport& report) const noexcept { return report.Hash(); }
};
