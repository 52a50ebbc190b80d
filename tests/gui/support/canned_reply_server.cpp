#include "canned_reply_server.h"

#include <QTcpSocket>

namespace qingli::test {

CannedReplyServer::CannedReplyServer(QByteArray body) : m_body(std::move(body)) {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

std::string CannedReplyServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_server.serverPort());
}

void CannedReplyServer::answer(QTcpSocket* socket) {
    // Collect the whole request (head, then Content-Length bytes) first.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    qsizetype length = 0;
    for (const QByteArray& line : request.left(headEnd).split('\n'))
        if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    if (request.size() < headEnd + 4 + length) return;

    m_requests.append(request.mid(headEnd + 4, length));
    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                  QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
    socket->disconnectFromHost();
}

}  // namespace qingli::test
