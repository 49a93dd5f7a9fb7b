#include "Platform/Tds/Protocol/ServerAddress.h"

#include "Platform/Tds/SqlErrors.h"

#include <QRegularExpression>
#include <QStringList>

namespace Vantrel::Platform::Tds {

ServerAddress ParseDataSource(const QString& dataSource) {
    QString text = dataSource.trimmed();
    if (text.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        text = text.mid(4).trimmed();
    if (text.isEmpty())
        throw TdsException(QStringLiteral("The connection names no server. Give a server name."));
    ServerAddress a;
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        bool ok = false;
        const uint port = text.mid(comma + 1).trimmed().toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            throw TdsException(QStringLiteral("The port in the server name %1 is not a number from 1 to 65535. "
                                              "Write the server as host,port.")
                                   .arg(dataSource));
        a.Port = uint16_t(port);
        text = text.left(comma).trimmed();
    }
    const int slash = text.indexOf(QLatin1Char('\\'));
    if (slash >= 0) {
        a.Instance = text.mid(slash + 1).trimmed();
        text = text.left(slash).trimmed();
    }
    if (text == QLatin1String(".") || text.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        text = QStringLiteral("localhost");
    if (text.isEmpty())
        throw TdsException(QStringLiteral("The server name %1 names no host. Give a host name.").arg(dataSource));
    a.Host = text;
    return a;
}

QString HostNotFoundText(const QString& host, const QString& reason) {
    QString text = QStringLiteral("The server name %1 could not be found (%2). Check the server name and the network "
                                  "connection.")
                       .arg(host, reason);
    static const QRegularExpression colonPort(QStringLiteral("^(.*[^:]):([0-9]+)$"));
    if (const QRegularExpressionMatch port = colonPort.match(host); port.hasMatch())
        text += QStringLiteral(" To give a port, write it after a comma: %1,%2.").arg(port.captured(1), port.captured(2));
    return text;
}

QByteArray BrowserRequest(const QString& instance) {
    QByteArray r;
    r.append(char(0x04));  // CLNT_UCAST_INST
    r.append(instance.toLocal8Bit());
    r.append('\0');
    return r;
}

std::optional<uint16_t> BrowserTcpPort(const QByteArray& reply, const QString& instance) {
    if (reply.size() < 3 || uint8_t(reply[0]) != 0x05)
        return std::nullopt;
    const QString text = QString::fromLocal8Bit(reply.mid(3));
    // ServerName;x;InstanceName;y;IsClustered;No;Version;z;tcp;1433;;
    for (const QString& record : text.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QStringList parts = record.split(QLatin1Char(';'));
        bool nameMatches = false;
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0)
                nameMatches = parts[i + 1].compare(instance, Qt::CaseInsensitive) == 0;
        }
        if (!nameMatches)
            continue;
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0) {
                bool ok = false;
                uint port = parts[i + 1].toUInt(&ok);
                if (ok && port > 0 && port <= 65535)
                    return uint16_t(port);
            }
        }
    }
    return std::nullopt;
}

}  // namespace Vantrel::Platform::Tds
