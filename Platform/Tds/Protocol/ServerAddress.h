#pragma once
// Where a data source points: "host", "host,port", "host\\instance", with an
// optional "tcp:" prefix ("." and "(local)" name this computer), and the SQL
// Browser exchange that finds a named instance's port.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace Vantrel::Platform::Tds {

struct ServerAddress {
    QString Host;
    std::optional<uint16_t> Port;
    QString Instance;
};
// TdsException for a blank name or a port that is not 1 to 65535.
ServerAddress ParseDataSource(const QString& dataSource);

// The sentence for a host name that the resolver could not find (`reason`
// is its own words). A name written as host:port, as other tools take it,
// also gets the way to write the port here: host,port.
QString HostNotFoundText(const QString& host, const QString& reason);

// The SQL Browser request for an instance's port and the reading of its reply.
QByteArray BrowserRequest(const QString& instance);
std::optional<uint16_t> BrowserTcpPort(const QByteArray& reply, const QString& instance);

}  // namespace Vantrel::Platform::Tds
