#pragma once
// An HTTP server on 127.0.0.1 that answers every request with one fixed
// body, for replies the real member server never sends (a lastver that is
// not a number, an openurl). Runs on the test's thread: it answers while the
// code under test waits in a nested event loop.

#include <QByteArray>
#include <QTcpServer>

#include <string>

namespace qingli::test {

class CannedReplyServer : public QObject {
public:
    // body: the reply body, bytes in the code page.
    explicit CannedReplyServer(QByteArray body);

    std::string baseUrl() const;
    // Request bodies received so far, oldest first.
    const QList<QByteArray>& requestBodies() const { return m_requests; }

private:
    void answer(QTcpSocket* socket);

    QTcpServer m_server;
    QByteArray m_body;
    QList<QByteArray> m_requests;
};

}  // namespace qingli::test
