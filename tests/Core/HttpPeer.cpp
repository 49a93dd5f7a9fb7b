#include "HttpPeer.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

namespace Vantrel::Core::Tests {

HttpPeer::HttpPeer() {
    auto ready = ready_.get_future();
    start();
    port_ = ready.get();
}

HttpPeer::~HttpPeer() {
    quit();
    wait();
}

QByteArray HttpPeer::Url(const QByteArray& pathAndQuery) const {
    return "http://127.0.0.1:" + QByteArray::number(port_) + pathAndQuery;
}

SeenRequest HttpPeer::Last() const {
    std::lock_guard guard(lock_);
    return last_;
}

int HttpPeer::Count() const {
    std::lock_guard guard(lock_);
    return count_;
}

void HttpPeer::run() {
    // Declared before the server, so that it outlives the sockets: a socket
    // still connected when the server goes says it disconnected as it dies.
    QHash<QTcpSocket*, QByteArray> buffers;
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        ready_.set_value(0);
        return;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [&buffers, socket] {
                buffers.remove(socket);
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, &buffers, socket] {
                QByteArray& buffer = buffers[socket];
                buffer += socket->readAll();
                const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    return;
                const QByteArray head = buffer.left(headerEnd);
                qsizetype length = 0;
                for (const QByteArray& line : head.split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                if (buffer.size() < headerEnd + 4 + length)
                    return;
                const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
                QByteArray authorization;
                for (const QByteArray& line : head.split('\n')) {
                    if (line.toLower().startsWith("authorization:"))
                        authorization = line.mid(14).trimmed();
                }
                SeenRequest seen{requestLine.value(0), requestLine.value(1), buffer.mid(headerEnd + 4, length),
                                 authorization};
                buffer.remove(0, headerEnd + 4 + length);
                {
                    std::lock_guard guard(lock_);
                    last_ = seen;
                    ++count_;
                }
                if (seen.target.startsWith("/hang"))
                    return;
                if (seen.target.startsWith("/truncated")) {
                    // Promises more body than it sends, then hangs up.
                    socket->write("HTTP/1.1 200 Peer\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\nshort");
                    socket->flush();
                    socket->disconnectFromHost();
                    return;
                }
                if (seen.target.startsWith("/redirect?to=")) {
                    socket->write(
                        "HTTP/1.1 302 Found\r\nLocation: " + QByteArray::fromPercentEncoding(seen.target.mid(13)) +
                        "\r\nContent-Length: 0\r\n\r\n");
                    return;
                }
                int status = 200;
                QByteArray body = "hello";
                if (seen.target.startsWith("/status/")) {
                    status = seen.target.mid(8).toInt();
                    body = "status " + QByteArray::number(status);
                }
                socket->write("HTTP/1.1 " + QByteArray::number(status) +
                              " Peer\r\nContent-Type: text/plain\r\n"
                              "Content-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body);
            });
        }
    });
    ready_.set_value(server.serverPort());
    exec();
    // The sockets still open go with the server: nothing of theirs runs then.
    for (QTcpSocket* socket : server.findChildren<QTcpSocket*>())
        socket->disconnect();
}

}  // namespace Vantrel::Core::Tests
